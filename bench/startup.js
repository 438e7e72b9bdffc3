'use strict';
// Start-up time: from starting the executable to the settings page's load
// event, a few runs, median printed. Not a test. Build first (scripts/build.sh).
const { startWempo } = require('../tests/e2e/lib/harness');

(async () => {
  const runs = Number(process.env.WEMPO_BENCH_RUNS || 5);
  const times = [];
  for (let i = 0; i < runs; i++) {
    const app = await startWempo();
    try {
      const loaded = await app.evaluate('main',
        "performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventEnd");
      times.push(loaded - app.spawnedAt);
    } finally {
      await app.stop();
    }
  }
  times.sort((a, b) => a - b);
  console.log(`start-up to settings page load: median ${times[Math.floor(times.length / 2)].toFixed(0)} ms ` +
              `(min ${times[0].toFixed(0)}, max ${times[times.length - 1].toFixed(0)}, ${runs} runs)`);
})().catch((e) => { console.error(e); process.exit(1); });
