'use strict';
// Round-trip time of a command from the settings page to the native side and
// back, in the real program: is_active (reads one flag) and set_interval
// (writes settings.json each time). Prints median and p99 in milliseconds.
//   node bench/commands_roundtrip.js [calls]
const { startWempo } = require('../tests/e2e/lib/harness');

// Runs `calls` sequential calls inside the page and returns each one's time.
function timedCalls(app, name, argsOf, calls) {
  const expression = `(async () => {
    const times = [];
    const argsOf = ${argsOf.toString()};
    for (let i = 0; i < ${calls}; i++) {
      const t0 = performance.now();
      await window.__WEMPO__.invoke_command(${JSON.stringify(name)}, argsOf(i));
      times.push(performance.now() - t0);
    }
    return times;
  })()`;
  return app.evaluate('main', expression);
}

function quantile(sorted, q) {
  const i = Math.min(sorted.length - 1, Math.max(0, Math.ceil(q * sorted.length) - 1));
  return sorted[i];
}

async function main() {
  const calls = Number(process.argv[2] || 1000);
  const app = await startWempo();
  try {
    const cases = [
      ['is_active', () => ({})],
      ['set_interval', (i) => ({ name: 'water', interval: 600 + (i % 2) })],
    ];
    for (const [name, argsOf] of cases) {
      await timedCalls(app, name, argsOf, 20);  // warm up
      const times = (await timedCalls(app, name, argsOf, calls)).sort((a, b) => a - b);
      console.log(`${name}: ${calls} calls, median ${quantile(times, 0.5).toFixed(3)} ms, ` +
                  `p99 ${quantile(times, 0.99).toFixed(3)} ms`);
    }
  } finally {
    await app.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
