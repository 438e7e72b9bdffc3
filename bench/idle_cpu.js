'use strict';
// Idle CPU of the whole running program (the native process and its web engine helpers)
// over 60 s with five reminders running, as a share of one core:
//   node bench/idle_cpu.js [seconds] [hidden|shown]
// hidden (default): the settings window hidden in the tray, where the rings and the timer
// refresh must do no work; target at most 0.3 %. shown: the window open on the home view
// with its five rings running; the figure is printed.
const fs = require('node:fs');
const path = require('node:path');
const { startWempo } = require('../tests/e2e/lib/harness');
const { showSettingsWindow } = require('../tests/e2e/lib/screenshot');
const { settingsFile } = require('../tests/e2e/lib/settings_file');

const CLOCK_TICKS = 100;  // USER_HZ on Linux
const FIVE = ['water', 'ogen', 'houding', 'lopen', 'adem'];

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
  const mode = process.argv[3] || 'hidden';
  if (mode !== 'hidden' && mode !== 'shown') throw new Error(`mode is hidden or shown, not ${mode}`);
  // Long intervals: the measurement is of the idle program, not of popups.
  const settings = settingsFile({ on: FIVE, fields: { popup_duration: 5, popup_position: 'top-right' } });
  const app = await startWempo({ tray: true, args: ['--autostart'], files: { 'settings.json': settings } });
  try {
    // A user who has seen the tour: no overlay over the page.
    await app.evaluate('main', "localStorage.setItem('wempo_onboarded', '1'); location.reload(); true");
    await app.waitFor(() => app.evaluate('main', `document.readyState === 'complete' && isActive &&
      document.querySelectorAll('#active-list .r-row').length === 5`), { what: 'the page running five reminders' });
    if (mode === 'shown') {
      await showSettingsWindow(app);
      await app.waitFor(() => app.evaluate('main', 'document.querySelectorAll("#active-list .r-row.timing").length === 5'),
        { what: 'five rings running', timeout: 20000 });
    }
    // Let start-up settle before measuring.
    await new Promise((r) => setTimeout(r, 10000));
    const visibility = await app.evaluate('main', 'document.visibilityState');
    const pgid = app.proc.pid;
    const before = groupTicks(pgid);
    const t0 = process.hrtime.bigint();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const used = (groupTicks(pgid) - before) / CLOCK_TICKS;
    const wall = Number(process.hrtime.bigint() - t0) / 1e9;
    const share = (100 * used) / wall;
    const rings = await app.evaluate('main', 'document.querySelectorAll("#active-list .r-row.timing").length');
    console.log(`idle CPU, window ${mode} (page ${visibility}, ${rings} rings drawn), over ${wall.toFixed(1)} s: ` +
                `${used.toFixed(2)} s of CPU = ${share.toFixed(3)} % of one core` +
                (mode === 'hidden' ? ' (target <= 0.3 %)' : ''));
  } finally {
    await app.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
