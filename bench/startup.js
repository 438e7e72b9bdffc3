'use strict';
// Start-up time, a few runs, medians printed: from starting the executable to the settings
// page's load event, and to its first drawn pool (all eleven stickers present: the page's
// "pool-drawn" mark). Not a test. Build first (scripts/build.sh).
const { startWempo } = require('../tests/e2e/lib/harness');

const median = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const show = (name, xs) => `${name}: median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, ` +
  `max ${Math.max(...xs).toFixed(0)})`;

(async () => {
  const runs = Number(process.env.WEMPO_BENCH_RUNS || 5);
  const loads = [];
  const pools = [];
  for (let i = 0; i < runs; i++) {
    const app = await startWempo();
    try {
      await app.waitFor(() => app.evaluate('main', "performance.getEntriesByName('pool-drawn').length > 0 && " +
        "document.querySelectorAll('#pool-grid .sticker').length === 11"), { what: 'the pool drawn' });
      const t = await app.evaluate('main', `(() => {
        const o = performance.timeOrigin;
        const pool = performance.getEntriesByName('pool-drawn')[0].startTime;
        return { load: o + performance.getEntriesByType('navigation')[0].loadEventEnd, pool: o + pool };
      })()`);
      loads.push(t.load - app.spawnedAt);
      pools.push(t.pool - app.spawnedAt);
    } finally {
      await app.stop();
    }
  }
  console.log(`${runs} runs`);
  console.log(show('start to settings page load', loads));
  console.log(show('start to first drawn pool (all stickers in the page)', pools));
})().catch((e) => { console.error(e); process.exit(1); });
