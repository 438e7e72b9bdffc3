'use strict';
// Idle CPU of the whole running program (the native process and its web engine helpers)
// as a share of one core, and how often its threads are switched out, over 60 s:
//   node bench/idle_cpu.js [seconds] [hidden|shown|shown-stopped]
//   node bench/idle_cpu.js [seconds] pauses [x11,sway,gnome,kde]
// hidden (default): five reminders running, the settings window hidden in the tray, where
// the rings and the timer refresh must do no work. shown: the window open on the home view
// with its five rings running. shown-stopped: the window open after a normal start, the
// reminders stopped.
// pauses: hidden with five reminders running, the two pause switches ("Pause when away",
// "Quiet in fullscreen") both off beside both on, one program start each, on each desktop
// named (all four when none is):
//   x11    Xvfb with openbox;
//   sway   sway headless, the program on its XWayland (the compositor tells idle time and
//          which window is in front);
//   gnome  GNOME's compositor, Mutter headless, whose idle monitor is on the session bus
//          and which tells no client which window is in front, with a stand-in for GNOME's
//          session manager (who inhibits idle) on the bus;
//   kde    sway headless with a stand-in for KDE's inhibition service on the bus, as under
//          KWin, whose idle protocol answers the away test but which lists no windows.
// The away limit is 30 minutes, so nobody becomes away during a run. Per run: over the window,
// the program's CPU and context switches, the X server's and the compositor's switches; then
// for 30 s more, the connect() calls of the program's main process (strace is attached only
// then, so it does not weigh on the figures before) and the method calls the program makes on
// the session bus (a bus monitor). The "both on" column is printed beside the goals: within
// 1 switch a second and 0.02 % CPU of "both off", the X server at most 1 switch a second, no
// connect, at most 2 bus calls in 30 s. (sway headless wakes about 62 times a second on its own,
// the program running or not: the compositor's figure is there to see it does not grow.)
// Every mode lets start-up settle first: the window begins once the page's first update check
// (10 s after it loads) has ended, and WEMPO_BENCH_SETTLE_S (10) seconds more. For its first
// 16 minutes or so the web engine's page process also reads its own memory figures from /proc
// once a second, and stops then: WEMPO_BENCH_SETTLE_S=1000 measures past it.
// Each figure is printed beside its target; nothing fails on a figure. CPU shares mean
// little unless the machine is quiet: the load average is printed beside them.
// With WEMPO_BENCH_THREADS=1 the busiest threads of each run are listed too.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const dbus = require('dbus-next');
const { startWempo } = require('../tests/e2e/lib/harness');
const { showSettingsWindow } = require('../tests/e2e/lib/screenshot');
const { settingsFile } = require('../tests/e2e/lib/settings_file');
const { startInhibitor } = require('../tests/e2e/lib/inhibitors');
const { startMutter } = require('../tests/e2e/lib/mutter');

const CLOCK_TICKS = 100;  // USER_HZ on Linux, where the scheduler's runtime cannot be read
const FIVE = ['water', 'ogen', 'houding', 'lopen', 'adem'];
// Per mode: CPU % of one core and context switches per second, at most.
const TARGETS = {
  hidden: { cpu: 0.05, switches: 3 },
  shown: { cpu: 2, switches: null },
  'shown-stopped': { cpu: 0.1, switches: 5 },
};
// With both pause switches on, beside both off.
const PAUSE_GOALS = { cpuOver: 0.02, switchesOver: 1, xServer: 1, connects: 0, busCalls: 2 };
const STEADY_SECONDS = 30;
const SETTLE_MS = Number(process.env.WEMPO_BENCH_SETTLE_S || 10) * 1000;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function readText(file) {
  try { return fs.readFileSync(file, 'utf8'); } catch (_) { return null; }
}

// Fields of a stat line after the command name, which is in parentheses and may hold spaces.
function statFields(stat) {
  return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
}

// CPU time in seconds and context switches (voluntary and not) so far of every thread of
// process `pid`, by "pid/tid"; `kind` names the process in the thread list.
function processThreads(pid, kind, out = new Map()) {
  let tasks = [];
  try { tasks = fs.readdirSync(path.join('/proc', String(pid), 'task')); } catch (_) { return out; }
  for (const tid of tasks) {
    const dir = path.join('/proc', String(pid), 'task', tid);
    const tstat = readText(path.join(dir, 'stat'));
    const status = readText(path.join(dir, 'status'));
    if (tstat === null || status === null) continue;
    const f = statFields(tstat);
    const count = (name) => Number((status.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm')) || [0, 0])[1]);
    // The scheduler's own count of time on a CPU, to the nanosecond; the clock ticks of stat
    // only sample it, too coarsely for a program that runs a few milliseconds a minute.
    const runtime = readText(path.join(dir, 'schedstat'));
    out.set(`${pid}/${tid}`, {
      name: `${kind} ${tstat.slice(tstat.indexOf('(') + 1, tstat.lastIndexOf(')'))}${tid === String(pid) ? ' (main)' : ''}`,
      seconds: runtime !== null ? Number(runtime.split(' ')[0]) / 1e9 : (Number(f[11]) + Number(f[12])) / CLOCK_TICKS,
      switches: count('voluntary_ctxt_switches') + count('nonvoluntary_ctxt_switches'),
    });
  }
  return out;
}

function processIds() {
  return fs.readdirSync('/proc').filter((e) => /^\d+$/.test(e)).map(Number);
}

// Every thread of every process in the program's process group.
function groupThreads(pgid) {
  const out = new Map();
  for (const pid of processIds()) {
    const stat = readText(`/proc/${pid}/stat`);
    if (stat === null || Number(statFields(stat)[2]) !== pgid) continue;
    const cmdline = readText(`/proc/${pid}/cmdline`) || '';
    processThreads(pid, (cmdline.match(/--type=([\w-]+)/) || [null, 'program'])[1], out);
  }
  return out;
}

// The change of each thread between two readings, summed, and the threads by CPU.
function difference(before, after, wall) {
  const threads = [];
  let seconds = 0;
  let switches = 0;
  for (const [id, now] of after) {
    const then = before.get(id) || { seconds: 0, switches: 0 };
    const t = now.seconds - then.seconds;
    const s = now.switches - then.switches;
    seconds += t;
    switches += s;
    threads.push({ name: now.name, seconds: t, switches: s });
  }
  threads.sort((a, b) => b.seconds - a.seconds || b.switches - a.switches);
  return { seconds, cpu: (100 * seconds) / wall, switches: switches / wall, threads };
}

function printThreads(threads, wall, indent = '  ') {
  for (const t of threads.filter((x) => x.seconds > 0 || x.switches > 0).slice(0, 15)) {
    console.log(`${indent}${t.name.padEnd(32)} ${((100 * t.seconds) / wall).toFixed(3).padStart(7)} %` +
                `  ${(t.switches / wall).toFixed(2).padStart(7)} switches/s`);
  }
}

function beside(value, target, unit) {
  const text = `${value} ${unit}`;
  return target === null ? text : `${text} (target <= ${target} ${unit})`;
}

function loadAverage() {
  return Number(readText('/proc/loadavg').split(' ')[0]);
}

function loadNote(...loads) {
  return `load average ${loads.map((l) => l.toFixed(2)).join(', ')} on ${os.cpus().length} cores` +
    (Math.max(...loads) > 0.5 ? ': not a quiet machine, CPU shares read high and noisy' : '');
}

// The page asks the updater 10 s after it loads, and every 6 hours: a one-off that loads the
// TLS backend and asks the network, tens of milliseconds of CPU that an idle figure must not
// hold, yet about when a 10-s settling would begin it. This wraps the bridge's check, so that
// the window begins once the first check has ended, and the checks within it are counted.
const WATCH_UPDATE_CHECKS = `(() => {
  const bridge = window.__WEMPO__;
  const checks = { calls: 0, ended: 0, none: typeof bridge.updater_check !== 'function' };
  window.__benchUpdateChecks = checks;
  if (checks.none) return true;
  const check = bridge.updater_check;
  bridge.updater_check = function () {
    checks.calls++;
    const answer = Promise.resolve(check.apply(this, arguments));
    const ended = () => { checks.ended++; };
    answer.then(ended, ended);
    return answer;
  };
  return true;
})()`;

// Starts the program hidden in the tray with five reminders, running or not, and `fields` in
// its settings, once the page has loaded them.
// `slow`: a program that starts slowly (under valgrind) is given minutes.
async function startMeasured(options, fields, running = true, { slow = false } = {}) {
  const settings = settingsFile({ on: FIVE, fields: { popup_duration: 5, popup_position: 'top-right', ...fields } });
  const app = await startWempo({ tray: true, args: running ? ['--autostart'] : [], ...options,
                                 files: { 'settings.json': settings }, waitForPages: !slow });
  try {
    if (slow) {
      await app.waitFor(async () => (await app.targets()).some((t) => /\/index\.html$/.test(t.url || '')),
                        { timeout: 300000, interval: 1000, what: 'the settings page' });
      await app.waitFor(() => app.evaluate('main', "document.readyState === 'complete' && !!window.__WEMPO__"),
                        { timeout: 300000, interval: 1000, what: 'the settings page loaded' });
    }
    // A user who has seen the tour: no overlay over the page.
    await app.evaluate('main', "localStorage.setItem('wempo_onboarded', '1'); location.reload(); true");
    await app.waitFor(() => app.evaluate('main', `document.readyState === 'complete' && isActive === ${running} &&
      document.querySelectorAll('#active-list .r-row').length === 5`),
      { what: 'the page with its five reminders', timeout: slow ? 300000 : 15000, interval: slow ? 1000 : 100 });
    await app.evaluate('main', WATCH_UPDATE_CHECKS);
  } catch (e) {
    await app.stop();
    throw e;
  }
  return app;
}

// Lets start-up settle: the page's first update check ends (it gives up after 30 s at
// most), then SETTLE_MS more. Returns the count of update checks so far.
async function settle(app) {
  await app.waitFor(() => app.evaluate('main', '__benchUpdateChecks.none || __benchUpdateChecks.ended > 0'),
                    { timeout: 60000, interval: 500, what: 'the page\'s first update check' });
  await sleep(SETTLE_MS);
  return app.evaluate('main', '__benchUpdateChecks.calls');
}

// A line when update checks fell within the window: its figures hold them.
function updateCheckNote(app, before) {
  return app.evaluate('main', '__benchUpdateChecks.calls').then((after) => (after > before
    ? `; ${after - before} update check(s) within the window, which the figures hold` : ''));
}

// The Xwayland process serving `display` (a compositor may start it through a double fork,
// so it is found by its argument, not as a child).
function xwaylandOf(display) {
  for (const pid of processIds()) {
    const argv = (readText(`/proc/${pid}/cmdline`) || '').split('\0');
    if (path.basename(argv[0]) === 'Xwayland' && argv.includes(display)) return pid;
  }
  return null;
}

// Each desktop: how to start the program hidden on it with `fields` in its settings, and
// which processes are its X server and its compositor.
const DESKTOPS = {
  x11: {
    title: 'X11: Xvfb with openbox',
    async start(fields) {
      const app = await startMeasured({ wm: 'openbox' }, fields);
      return { app, xServer: app._x.proc.pid, compositor: null, stop: () => app.stop() };
    },
  },
  sway: {
    title: 'sway headless, the program on XWayland',
    async start(fields) {
      const app = await startMeasured({ sway: true }, fields);
      return { app, xServer: xwaylandOf(app.display), compositor: app.sway.proc.pid, stop: () => app.stop() };
    },
  },
  gnome: {
    title: 'Mutter headless (idle monitor on the bus) and a stand-in for GNOME\'s session manager',
    async start(fields) {
      let mutter = null;
      let inhibitor = null;
      const stopOthers = async () => {
        if (inhibitor) await inhibitor.stop();
        if (mutter) await mutter.stop();
      };
      try {
        const app = await startMeasured({
          prepare: async (a) => {
            mutter = await startMutter(a.busAddress);
            inhibitor = await startInhibitor(a.busAddress, 'gnome');
            Object.assign(a.env, mutter.env, { XDG_SESSION_TYPE: 'wayland', XDG_CURRENT_DESKTOP: 'GNOME' });
          },
        }, fields);
        return { app, xServer: app._x.proc.pid, compositor: mutter.proc.pid,
                 stop: async () => { await app.stop(); await stopOthers(); } };
      } catch (e) {
        await stopOthers();
        throw e;
      }
    },
  },
  kde: {
    title: 'sway headless and a stand-in for KDE\'s inhibition service',
    async start(fields) {
      let inhibitor = null;
      try {
        const app = await startMeasured({
          sway: true,
          prepare: async (a) => { inhibitor = await startInhibitor(a.busAddress, 'kde'); },
        }, fields);
        return { app, xServer: xwaylandOf(app.display), compositor: app.sway.proc.pid,
                 stop: async () => { await app.stop(); await inhibitor.stop(); } };
      } catch (e) {
        if (inhibitor) await inhibitor.stop();
        throw e;
      }
    },
  },
};

// connect() calls of process `pid`, all its threads, for `seconds`: their count and the
// addresses most connected to.
async function connectsOf(pid, seconds) {
  const log = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-bench-')), 'strace');
  const strace = spawn('strace', ['-f', '-qq', '-e', 'trace=connect', '-e', 'signal=none', '-o', log,
                                  '-p', String(pid)], { stdio: 'ignore' });
  const ended = new Promise((r) => strace.once('exit', r));
  try {
    await sleep(seconds * 1000);
  } finally {
    strace.kill('SIGINT');
    await ended;
  }
  const lines = (readText(log) || '').split('\n').filter((l) => /\bconnect\(/.test(l));
  fs.rmSync(path.dirname(log), { recursive: true, force: true });
  const where = new Map();
  for (const l of lines) {
    const to = (l.match(/sun_path=(@?"[^"]*")/) || l.match(/sin6?_addr=[^)]*\)/) || ['another address'])[1] ||
               'another address';
    where.set(to, (where.get(to) || 0) + 1);
  }
  return { count: lines.length, where: [...where.entries()].sort((a, b) => b[1] - a[1]).slice(0, 3) };
}

// Method calls on the session bus for `seconds`, by sender, through a bus monitor; the
// program's are those whose sender is one of `programPids()` or was gone before its process
// could be read (every other party on this private bus stays connected).
async function busCallsOf(busAddress, programPids, seconds) {
  const bus = dbus.sessionBus({ busAddress });
  const daemon = await bus.getProxyObject('org.freedesktop.DBus', '/org/freedesktop/DBus');
  const control = daemon.getInterface('org.freedesktop.DBus');
  const owners = new Map();  // sender -> its process id, or null once known gone
  const ownerOf = (sender) => {
    if (!owners.has(sender)) {
      owners.set(sender, control.GetConnectionUnixProcessID(sender).then(Number, () => null));
    }
    return owners.get(sender);
  };
  const calls = [];
  const monitor = spawn('dbus-monitor', ['--address', busAddress, '--profile', "type='method_call'"],
                        { stdio: ['ignore', 'pipe', 'ignore'] });
  const ended = new Promise((r) => monitor.once('exit', r));
  let rest = '';
  monitor.stdout.on('data', (d) => {
    const lines = (rest + d).split('\n');
    rest = lines.pop();
    for (const line of lines) {
      const [type, , , sender, destination, , iface, member] = line.split('\t');
      if (type !== 'mc' || !sender) continue;
      ownerOf(sender);
      calls.push({ sender, to: `${destination} ${iface}.${member}` });
    }
  });
  try {
    await sleep(seconds * 1000);
  } finally {
    monitor.kill('SIGTERM');
    await ended;
  }
  const ours = new Set(await programPids());
  const byCall = new Map();
  let count = 0;
  for (const c of calls) {
    const pid = await ownerOf(c.sender);
    if (pid !== null && !ours.has(pid)) continue;
    count++;
    byCall.set(c.to, (byCall.get(c.to) || 0) + 1);
  }
  bus.disconnect();
  return { count, calls: [...byCall.entries()].sort((a, b) => b[1] - a[1]).slice(0, 4) };
}

// One program start on `desktop` with both pause switches `on` or off: the figures of one
// column.
async function measurePauses(desktop, on, seconds) {
  const fields = { idle_pause: on, fullscreen_pause: on, idle_minutes: 30 };
  const run = await DESKTOPS[desktop].start(fields);
  const { app } = run;
  try {
    const checks = await settle(app);
    const visibility = await app.evaluate('main', 'document.visibilityState');
    await app.forgetPages();
    const pgid = app.proc.pid;
    const others = () => {
      const out = new Map();
      if (run.xServer) processThreads(run.xServer, 'X server', out);
      if (run.compositor) processThreads(run.compositor, 'compositor', out);
      return out;
    };
    const before = { program: groupThreads(pgid), others: others() };
    const t0 = process.hrtime.bigint();
    await sleep(seconds * 1000);
    const after = { program: groupThreads(pgid), others: others() };
    const wall = Number(process.hrtime.bigint() - t0) / 1e9;
    const load = loadAverage();
    const checkNote = await updateCheckNote(app, checks);
    await app.forgetPages();

    const program = difference(before.program, after.program, wall);
    const part = (kind) => {
      const keep = (m) => new Map([...m].filter(([, v]) => v.name.startsWith(kind)));
      return difference(keep(before.others), keep(after.others), wall);
    };
    const [connects, bus] = await Promise.all([
      connectsOf(pgid, STEADY_SECONDS),
      busCallsOf(app.busAddress, () => app.pids(), STEADY_SECONDS),
    ]);
    if (process.env.WEMPO_BENCH_THREADS === '1') {
      console.log(`  ${desktop}, both ${on ? 'on' : 'off'} (page ${visibility}), threads over ${wall.toFixed(1)} s:`);
      printThreads(program.threads, wall, '    ');
      printThreads([...part('X server').threads, ...part('compositor').threads], wall, '    ');
    }
    return { wall, visibility, load, checkNote, program, xServer: run.xServer ? part('X server') : null,
             compositor: run.compositor ? part('compositor') : null, connects, bus };
  } finally {
    await run.stop();
  }
}

function goal(met, text) {
  return `${text}: ${met ? 'met' : 'NOT met'}`;
}

function printPauses(desktop, off, on) {
  const row = (label, a, b, target) => console.log(`  ${label.padEnd(30)} ${String(a).padStart(10)} ` +
                                                   `${String(b).padStart(10)}   ${target}`);
  const fixed = (v, n) => (v === null ? '-' : v.toFixed(n));
  console.log(`\n${desktop}: ${DESKTOPS[desktop].title}; hidden, five reminders running, ` +
              `${off.wall.toFixed(0)} s each (pages ${off.visibility}, ${on.visibility})`);
  row('', 'both off', 'both on', 'goal, both on');
  row('program CPU, % of one core', fixed(off.program.cpu, 3), fixed(on.program.cpu, 3),
      goal(on.program.cpu <= off.program.cpu + PAUSE_GOALS.cpuOver,
           `<= ${(off.program.cpu + PAUSE_GOALS.cpuOver).toFixed(3)} (off + ${PAUSE_GOALS.cpuOver})`));
  row('program, context switches/s', fixed(off.program.switches, 2), fixed(on.program.switches, 2),
      goal(on.program.switches <= off.program.switches + PAUSE_GOALS.switchesOver,
           `<= ${(off.program.switches + PAUSE_GOALS.switchesOver).toFixed(2)} (off + ${PAUSE_GOALS.switchesOver})`));
  const x = (r) => (r.xServer ? r.xServer.switches : null);
  row('X server, context switches/s', fixed(x(off), 2), fixed(x(on), 2),
      on.xServer ? goal(x(on) <= PAUSE_GOALS.xServer, `<= ${PAUSE_GOALS.xServer}`) : 'no X server found');
  const c = (r) => (r.compositor ? r.compositor.switches : null);
  row('compositor, context switches/s', fixed(c(off), 2), fixed(c(on), 2), on.compositor ? '(no goal)' : 'none');
  row(`connects in ${STEADY_SECONDS} s`, off.connects.count, on.connects.count,
      goal(on.connects.count <= PAUSE_GOALS.connects, `${PAUSE_GOALS.connects}, none in steady state`));
  row(`bus calls in ${STEADY_SECONDS} s`, off.bus.count, on.bus.count,
      goal(on.bus.count <= PAUSE_GOALS.busCalls, `<= ${PAUSE_GOALS.busCalls}`));
  for (const [label, r] of [['both off', off], ['both on', on]]) {
    const seen = [...r.connects.where.map(([to, n]) => `connect ${to} x${n}`),
                  ...r.bus.calls.map(([to, n]) => `${to} x${n}`)];
    if (seen.length) console.log(`    ${label}: ${seen.join('; ')}`);
  }
  console.log(`    ${loadNote(off.load, on.load)} (off, on)${off.checkNote}${on.checkNote}`);
}

async function benchPauses(seconds, desktops) {
  for (const d of desktops) {
    if (!Object.hasOwn(DESKTOPS, d)) throw new Error(`desktops are ${Object.keys(DESKTOPS).join(', ')}, not ${d}`);
  }
  for (const d of desktops) {
    const off = await measurePauses(d, false, seconds);
    const on = await measurePauses(d, true, seconds);
    printPauses(d, off, on);
  }
}

async function benchWindow(seconds, mode) {
  if (!Object.hasOwn(TARGETS, mode)) throw new Error(`mode is ${Object.keys(TARGETS).join(', ')}, pauses, not ${mode}`);
  // Long intervals: the measurement is of the idle program, not of popups.
  const app = await startMeasured({}, {}, mode !== 'shown-stopped');
  try {
    if (mode !== 'hidden') await showSettingsWindow(app);
    if (mode === 'shown') {
      await app.waitFor(() => app.evaluate('main', 'document.querySelectorAll("#active-list .r-row.timing").length === 5'),
        { what: 'five rings running', timeout: 20000 });
    }
    // Let start-up settle, then leave the pages alone while measuring.
    const checks = await settle(app);
    const visibility = await app.evaluate('main', 'document.visibilityState');
    await app.forgetPages();
    const pgid = app.proc.pid;
    const before = groupThreads(pgid);
    const t0 = process.hrtime.bigint();
    await sleep(seconds * 1000);
    const after = groupThreads(pgid);
    const wall = Number(process.hrtime.bigint() - t0) / 1e9;
    const load = loadNote(loadAverage());

    const figures = difference(before, after, wall);
    const checkNote = await updateCheckNote(app, checks);
    const rings = await app.evaluate('main', 'document.querySelectorAll("#active-list .r-row.timing").length');
    const target = TARGETS[mode];
    console.log(`idle CPU, window ${mode} (page ${visibility}, ${rings} rings drawn), over ${wall.toFixed(1)} s: ` +
                `${figures.seconds.toFixed(3)} s of CPU = ` +
                `${beside(figures.cpu.toFixed(3), target.cpu, '% of one core')}; ` +
                `${beside(figures.switches.toFixed(2), target.switches, 'context switches/s')}; ${load}${checkNote}`);
    if (process.env.WEMPO_BENCH_THREADS === '1') printThreads(figures.threads, wall);
  } finally {
    await app.stop();
  }
}

async function main() {
  const seconds = Number(process.argv[2] || 60);
  const mode = process.argv[3] || 'hidden';
  if (mode === 'pauses') {
    await benchPauses(seconds, (process.argv[4] || Object.keys(DESKTOPS).join(',')).split(','));
  } else {
    await benchWindow(seconds, mode);
  }
}

if (require.main === module) {
  main().catch((e) => {
    console.error(e);
    process.exitCode = 1;
  });
}

module.exports = { startMeasured, settle, updateCheckNote, loadNote, loadAverage };
