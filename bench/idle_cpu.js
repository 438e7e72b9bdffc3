'use strict';
// Idle CPU of the whole running program (the native process and its web
// engine helpers) over 60 s, with reminders running and the settings window
// hidden, as a share of one core. Prints the figure; target: at most 0.3 %.
//   node bench/idle_cpu.js [seconds]
const fs = require('node:fs');
const path = require('node:path');
const { startWempo } = require('../tests/e2e/lib/harness');

const CLOCK_TICKS = 100;  // USER_HZ on Linux

// utime + stime in clock ticks of every process in the program's process group.
function groupTicks(pgid) {
  let ticks = 0;
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(path.join('/proc', entry, 'stat'), 'utf8'); } catch (_) { continue; }
    // Fields after the command name, which is in parentheses and may hold spaces.
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[2]) !== pgid) continue;
    ticks += Number(fields[11]) + Number(fields[12]);
  }
  return ticks;
}

async function main() {
  const seconds = Number(process.argv[2] || 60);
  const BUILT_IN = ['water', 'ogen', 'houding', 'lopen', 'adem', 'knipperen', 'polsen', 'nek', 'kaak', 'snacken',
    'helderheid'];
  // Long intervals: the measurement is of the idle program, not of popups.
  const settings = JSON.stringify({
    reminder_enabled: Object.fromEntries(BUILT_IN.map((k) => [k, true])),
    reminder_intervals: Object.fromEntries(BUILT_IN.map((k) => [k, 3600])),
    custom_reminders: [],
    popup_duration: 5,
    popup_position: 'top-right',
  });
  const app = await startWempo({ tray: true, args: ['--autostart'], files: { 'settings.json': settings } });
  try {
    // Let start-up settle before measuring.
    await new Promise((r) => setTimeout(r, 10000));
    const pgid = app.proc.pid;
    const before = groupTicks(pgid);
    const t0 = process.hrtime.bigint();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const used = (groupTicks(pgid) - before) / CLOCK_TICKS;
    const wall = Number(process.hrtime.bigint() - t0) / 1e9;
    const share = (100 * used) / wall;
    console.log(`idle CPU over ${wall.toFixed(1)} s: ${used.toFixed(2)} s of CPU = ${share.toFixed(3)} % of one core ` +
                `(target <= 0.3 %)`);
  } finally {
    await app.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
