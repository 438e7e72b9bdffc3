'use strict';
// Idle CPU of the whole running program (the native process and its web engine helpers)
// as a share of one core, and how often its threads are switched out, over 60 s:
//   node bench/idle_cpu.js [seconds] [hidden|shown|shown-stopped]
// hidden (default): five reminders running, the settings window hidden in the tray, where
// the rings and the timer refresh must do no work. shown: the window open on the home view
// with its five rings running. shown-stopped: the window open after a normal start, the
// reminders stopped. Each figure is printed beside its target; nothing fails on a figure.
// With WEMPO_BENCH_THREADS=1 the busiest threads are listed too.
const fs = require('node:fs');
const path = require('node:path');
const { startWempo } = require('../tests/e2e/lib/harness');
const { showSettingsWindow } = require('../tests/e2e/lib/screenshot');
const { settingsFile } = require('../tests/e2e/lib/settings_file');

const CLOCK_TICKS = 100;  // USER_HZ on Linux
const FIVE = ['water', 'ogen', 'houding', 'lopen', 'adem'];
// Per mode: CPU % of one core and context switches per second, at most.
const TARGETS = {
  hidden: { cpu: 0.05, switches: 3 },
  shown: { cpu: 2, switches: null },
  'shown-stopped': { cpu: 0.1, switches: 5 },
};

function readText(file) {
  try { return fs.readFileSync(file, 'utf8'); } catch (_) { return null; }
}

// Fields of a stat line after the command name, which is in parentheses and may hold spaces.
function statFields(stat) {
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}

// Every thread of every process in the program's process group: CPU in clock ticks and
// context switches (voluntary and not) so far, by "pid/tid".
function groupThreads(pgid) {
  const out = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = readText(path.join('/proc', entry, 'stat'));
    if (stat === null || Number(statFields(stat)[2]) !== pgid) continue;
    const cmdline = readText(path.join('/proc', entry, 'cmdline')) || '';
    const kind = (cmdline.match(/--type=([\w-]+)/) || [null, 'program'])[1];
    let tasks = [];
    try { tasks = fs.readdirSync(path.join('/proc', entry, 'task')); } catch (_) { continue; }
    for (const tid of tasks) {
      const dir = path.join('/proc', entry, 'task', tid);
      const tstat = readText(path.join(dir, 'stat'));
      const status = readText(path.join(dir, 'status'));
      if (tstat === null || status === null) continue;
      const f = statFields(tstat);
      const count = (name) => Number((status.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm')) || [0, 0])[1]);
      out.set(`${entry}/${tid}`, {
        name: `${kind} ${tstat.slice(tstat.indexOf('(') + 1, tstat.lastIndexOf(')'))}${tid === entry ? ' (main)' : ''}`,
        ticks: Number(f[11]) + Number(f[12]),
        switches: count('voluntary_ctxt_switches') + count('nonvoluntary_ctxt_switches'),
      });
    }
  }
  return out;
}

function beside(value, target, unit) {
  const text = `${value} ${unit}`;
  return target === null ? text : `${text} (target <= ${target} ${unit})`;
}

async function main() {
  const seconds = Number(process.argv[2] || 60);
  const mode = process.argv[3] || 'hidden';
  if (!Object.hasOwn(TARGETS, mode)) throw new Error(`mode is ${Object.keys(TARGETS).join(', ')}, not ${mode}`);
  const running = mode !== 'shown-stopped';
  // Long intervals: the measurement is of the idle program, not of popups.
  const settings = settingsFile({ on: FIVE, fields: { popup_duration: 5, popup_position: 'top-right' } });
  const app = await startWempo({ tray: true, args: running ? ['--autostart'] : [],
                                 files: { 'settings.json': settings } });
  try {
    // A user who has seen the tour: no overlay over the page.
    await app.evaluate('main', "localStorage.setItem('wempo_onboarded', '1'); location.reload(); true");
    await app.waitFor(() => app.evaluate('main', `document.readyState === 'complete' && isActive === ${running} &&
      document.querySelectorAll('#active-list .r-row').length === 5`), { what: 'the page with its five reminders' });
    if (mode !== 'hidden') await showSettingsWindow(app);
    if (mode === 'shown') {
      await app.waitFor(() => app.evaluate('main', 'document.querySelectorAll("#active-list .r-row.timing").length === 5'),
        { what: 'five rings running', timeout: 20000 });
    }
    // Let start-up settle, then leave the pages alone while measuring.
    await new Promise((r) => setTimeout(r, 10000));
    const visibility = await app.evaluate('main', 'document.visibilityState');
    await app.forgetPages();
    const pgid = app.proc.pid;
    const before = groupThreads(pgid);
    const t0 = process.hrtime.bigint();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const after = groupThreads(pgid);
    const wall = Number(process.hrtime.bigint() - t0) / 1e9;

    const threads = [];
    let ticks = 0;
    let switches = 0;
    for (const [id, now] of after) {
      const then = before.get(id) || { ticks: 0, switches: 0 };
      const t = now.ticks - then.ticks;
      const s = now.switches - then.switches;
      ticks += t;
      switches += s;
      threads.push({ name: now.name, ticks: t, switches: s });
    }
    const rings = await app.evaluate('main', 'document.querySelectorAll("#active-list .r-row.timing").length');
    const share = (100 * ticks) / CLOCK_TICKS / wall;
    const target = TARGETS[mode];
    console.log(`idle CPU, window ${mode} (page ${visibility}, ${rings} rings drawn), over ${wall.toFixed(1)} s: ` +
                `${(ticks / CLOCK_TICKS).toFixed(2)} s of CPU = ${beside(share.toFixed(3), target.cpu, '% of one core')}; ` +
                `${beside((switches / wall).toFixed(2), target.switches, 'context switches/s')}`);
    if (process.env.WEMPO_BENCH_THREADS === '1') {
      threads.sort((a, b) => b.ticks - a.ticks || b.switches - a.switches);
      for (const t of threads.filter((x) => x.ticks > 0 || x.switches > 0).slice(0, 15)) {
        console.log(`  ${t.name.padEnd(32)} ${((100 * t.ticks) / CLOCK_TICKS / wall).toFixed(2).padStart(6)} %` +
                    `  ${(t.switches / wall).toFixed(2).padStart(7)} switches/s`);
      }
    }
  } finally {
    await app.stop();
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
