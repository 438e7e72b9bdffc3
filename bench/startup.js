'use strict';
// Start-up time, a few runs, medians printed: from starting the executable to its settings
// window being mapped on the X server (seen as the server's MapNotify event through xev), to
// the page's first paint with content, to its load event, and to its first drawn pool (all
// eleven stickers present: the page's "pool-drawn" mark). Not a test: nothing fails on a
// figure. Build first (scripts/build.sh).
//   WEMPO_BENCH_RUNS=5 node bench/startup.js
const { spawn } = require('node:child_process');
const { startWempo } = require('../tests/e2e/lib/harness');

const TARGET_FIRST_WINDOW_MS = 400;

const median = (xs) => {
  const s = xs.slice().sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const show = (name, xs, target) => `${name}: median ${median(xs).toFixed(0)} ms (min ${Math.min(...xs).toFixed(0)}, ` +
  `max ${Math.max(...xs).toFixed(0)})${target ? ` (target <= ${target} ms)` : ''}`;

// Watches the root window's children being mapped; returns window id -> first time mapped (ms).
function watchMaps(env) {
  const maps = new Map();
  // Line-buffered, so each event arrives when it happens.
  const proc = spawn('stdbuf', ['-oL', 'xev', '-root', '-event', 'substructure'],
    { env, stdio: ['ignore', 'pipe', 'ignore'] });
  let buffer = '';
  proc.stdout.on('data', (chunk) => {
    const now = Date.now();
    buffer += chunk;
    const events = buffer.split('\n\n');
    buffer = events.pop();
    for (const e of events) {
      const m = e.match(/^MapNotify event[\s\S]*?\bevent 0x[0-9a-f]+, window (0x[0-9a-f]+)/);
      if (m && !maps.has(Number(m[1]))) maps.set(Number(m[1]), now);
    }
  });
  const ready = new Promise((resolve) => setTimeout(resolve, 300));
  return { maps, ready, stop: () => proc.kill() };
}

(async () => {
  const runs = Number(process.env.WEMPO_BENCH_RUNS || 5);
  const windows = [];
  const paints = [];
  const loads = [];
  const pools = [];
  for (let i = 0; i < runs; i++) {
    let watch = null;
    const app = await startWempo({
      prepare: async (a) => {
        watch = watchMaps(a.env);
        await watch.ready;
      },
    });
    try {
      await app.waitFor(() => app.evaluate('main', "performance.getEntriesByName('pool-drawn').length > 0 && " +
        "document.querySelectorAll('#pool-grid .sticker').length === 11"), { what: 'the pool drawn' });
      const id = Number(await app.waitFor(() => app.windowId('main'), { what: 'the settings window' }));
      const mapped = await app.waitFor(() => watch.maps.get(id), { what: 'the settings window mapped' });
      const t = await app.evaluate('main', `(() => {
        const o = performance.timeOrigin;
        const paint = performance.getEntriesByName('first-contentful-paint')[0];
        return { paint: paint ? o + paint.startTime : null,
                 load: o + performance.getEntriesByType('navigation')[0].loadEventEnd,
                 pool: o + performance.getEntriesByName('pool-drawn')[0].startTime };
      })()`);
      windows.push(mapped - app.spawnedAt);
      if (t.paint) paints.push(t.paint - app.spawnedAt);
      loads.push(t.load - app.spawnedAt);
      pools.push(t.pool - app.spawnedAt);
    } finally {
      if (watch) watch.stop();
      await app.stop();
    }
  }
  console.log(`${runs} runs, from starting the executable`);
  console.log(show('to the settings window mapped', windows, TARGET_FIRST_WINDOW_MS));
  if (paints.length) console.log(show("to the settings page's first contentful paint", paints));
  console.log(show('to the settings page load', loads));
  console.log(show('to the first drawn pool (all stickers in the page)', pools));
})().catch((e) => { console.error(e); process.exit(1); });
