'use strict';
// A session bus that gives no answer at start (one that accepts connections
// and never says a word, and a real one stopped): Wempo finds out within a
// few seconds, says so in one line and runs without it; its first card comes
// on time, and SIGTERM ends it with exit code 0. A bus that is slow but
// answers (a busy one at sign-in) is used, and one that answers only later is
// taken up then: Wempo starts again by itself in its own process. A start
// that only hands over to the running copy asks no bus.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startWempo, waitFor, spawnGroup, killGroup, DEBUGGING_LINES } = require('./lib/harness');
const { watchPopups } = require('./lib/popup_probe');
const { settingsFile, USUAL_FIELDS } = require('./lib/settings_file');
const { startBusProxy } = require('./lib/bus_proxy');
const { invoke } = require('./lib/commands');

const BUS_LINE = /^the session bus did not answer within 3 s; Wempo runs without it until it answers, and then starts again by itself: .+$/;
const ANSWERS_LINE = 'the session bus answers now: Wempo starts again by itself to use it';
// Only "water", every 15 s, started by the start itself: its first card is
// due 15 s after the start. "On time" leaves room for a busy machine's start,
// not for a bus that holds the program (a stopped bus cost a start 25 s).
const INTERVAL_S = 15;
const ON_TIME_S = INTERVAL_S + 9;
// The question a start that left the bus out asks again and again, as a program of its own.
const BUS_CHECK = '--session-bus-check';

function within(promise, ms) {
  let timer;
  const late = new Promise((r) => { timer = setTimeout(() => r(null), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

function linesOf(output) {
  return output.split('\n').filter((l) => l.trim() && !DEBUGGING_LINES.test(l));
}

// Takes connections on a socket of a scratch folder and never answers; said: who connected,
// {pid, args} each.
async function startSilentBus() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-silent-bus-'));
  const socket = path.join(folder, 'bus');
  const bus = { said: [], address: `unix:path=${socket}` };
  bus.proc = spawnGroup('/usr/bin/python3', [path.join(__dirname, 'lib', 'silent_bus.py'), socket],
                        { stdio: ['ignore', 'pipe', 'inherit'] });
  let pending = '';
  let ready = false;
  bus.proc.stdout.on('data', (d) => {
    pending += d;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) {
      const said = JSON.parse(line);
      if (said.ready) ready = true; else bus.said.push(said);
    }
  });
  await waitFor(() => ready || bus.proc.exitCode !== null, { what: 'the silent bus' });
  assert.ok(ready, 'the silent bus listens');
  // Who connected other than the checks a left-out bus is asked again by.
  bus.askedBy = () => bus.said.filter((c) => !c.args.includes(BUS_CHECK)).map((c) => c.pid);
  bus.stop = async () => {
    await killGroup(bus.proc, 500);
    fs.rmSync(folder, { recursive: true, force: true });
  };
  return bus;
}

const XEMBED_TRAY = path.join(__dirname, 'lib', 'xembed_tray.py');

// An X11 tray on the app's display; said: what it printed, a JSON value a line.
async function startXembedTray(env) {
  const tray = { said: [] };
  tray.proc = spawnGroup('/usr/bin/python3', [XEMBED_TRAY], { env, stdio: ['ignore', 'pipe', 'ignore'] });
  let pending = '';
  tray.proc.stdout.on('data', (d) => {
    pending += d;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) if (line.trim()) tray.said.push(JSON.parse(line));
  });
  await waitFor(() => tray.said.some((s) => s.ready) || tray.proc.exitCode !== null, { what: 'the X11 tray' });
  assert.ok(tray.said.some((s) => s.ready), JSON.stringify(tray.said));
  tray.stop = () => killGroup(tray.proc, 500);
  return tray;
}

// Starts wempo with reminders running, waits for its first card and checks
// what a bus that does not answer leaves of it; then ends it with SIGTERM.
async function firstCardAndEnd({ check = null, ...options }) {
  const app = await startWempo({
    args: ['--autostart'],
    files: { 'settings.json': settingsFile({ on: ['water'], intervals: { water: INTERVAL_S },
                                             fields: { ...USUAL_FIELDS, popup_duration: 2 } }) },
    ...options,
  });
  try {
    const popups = await watchPopups(app);
    await waitFor(async () => (await popups.seen()).length >= 1,
                  { timeout: (ON_TIME_S + 20) * 1000, interval: 100, what: 'the first card' });
    const after = (Date.now() - app.spawnedAt) / 1000;
    assert.ok(after <= ON_TIME_S, `the first card came ${after.toFixed(1)} s after the start`);

    const lines = linesOf(app.output);
    assert.equal(lines.length, 1, app.output);
    assert.match(lines[0], BUS_LINE);
    if (check) await check(app);

    const asked = Date.now();
    process.kill(app.proc.pid, 'SIGTERM');
    const end = await within(app.exited, 10000);
    const took = Date.now() - asked;
    assert.deepEqual(end, { code: 0, signal: null }, app.output);
    assert.ok(took <= 1500, `SIGTERM ended it after ${took} ms`);
    console.log(`first card ${after.toFixed(1)} s after the start; SIGTERM ended it in ${took} ms`);
    return { app, after, took };
  } finally {
    await app.stop();
  }
}

test('a bus that accepts and never answers: the first card on time, one line, SIGTERM ends it with code 0',
     { timeout: 120000 }, async () => {
  const bus = await startSilentBus();
  let tray = null;
  try {
    await firstCardAndEnd({
      env: { DBUS_SESSION_BUS_ADDRESS: bus.address },
      prepare: async (app) => { tray = await startXembedTray(app.env); },
      // The icon is an X11 tray's, not one over the bus.
      check: async (app) => {
        await waitFor(() => tray.said.some((s) => s.dock), { what: 'the icon docked in the X11 tray' });
        // Asked once by the start itself, and then only by the checks of programs of their own;
        // nothing of Qt's or the web engine's tried it.
        assert.deepEqual(bus.askedBy(), [app.proc.pid]);
      },
    });
  } finally {
    if (tray) await tray.stop();
    await bus.stop();
  }
});

test('a real bus stopped at start: the first card on time, one line, SIGTERM ends it with code 0',
     { timeout: 120000 }, async () => {
  let stopped = null;
  try {
    await firstCardAndEnd({
      prepare: (app) => {
        stopped = app._bus.proc.pid;
        process.kill(stopped, 'SIGSTOP');
      },
    });
  } finally {
    if (stopped) { try { process.kill(stopped, 'SIGCONT'); } catch (_) { /* gone */ } }
  }
});

test('a start made by a run that left the bus out asks the bus again: its icon is on the bus, nothing is said',
     { timeout: 90000 }, async () => {
  // What a relaunch (after an update, or the page's restart) of such a run inherits.
  const app = await startWempo({
    tray: true,
    prepare: (a) => { Object.assign(a.env, { DBUS_SESSION_BUS_ADDRESS: 'disabled:', WEMPO_SILENT_SESSION_BUS: a.busAddress }); },
  });
  try {
    await waitFor(() => app._watcher.items().length > 0, { timeout: 20000, what: 'the icon on the bus' });
    assert.deepEqual(linesOf(app.output), []);
  } finally {
    await app.stop();
  }
});

// What a bus flooded by other programs at sign-in looks like: every piece of its answer comes
// 0.4 s late, so its Hello takes about 1.2 s.
test('a bus that is slow but answers at start is used: the icon on the bus, nothing said', { timeout: 120000 },
     async () => {
  let proxy = null;
  const app = await startWempo({
    args: ['--autostart'],
    tray: true,
    prepare: async (a) => {
      proxy = await startBusProxy(a.busAddress, { delay: 400 });
      a.env.DBUS_SESSION_BUS_ADDRESS = proxy.address;
    },
  });
  try {
    await waitFor(() => app._watcher.items().length > 0, { timeout: 30000, what: 'the icon on the bus' });
    assert.deepEqual(linesOf(app.output), []);
  } finally {
    await app.stop();
    if (proxy) await proxy.stop();
  }
});

// A bus that said nothing at start and answers later (a sign-in whose bus is held up for a few
// seconds): Wempo takes it up without being started again by the user. It starts again in its
// own process, with reminders running as they were, and its icon registers on the bus.
test('a bus silent at start that answers later is taken up: Wempo starts again by itself, as it was',
     { timeout: 180000 }, async () => {
  let proxy = null;
  const app = await startWempo({
    args: ['--autostart'],
    tray: true,
    prepare: async (a) => {
      proxy = await startBusProxy(a.busAddress, { held: true });
      a.env.DBUS_SESSION_BUS_ADDRESS = proxy.address;
    },
  });
  try {
    await waitFor(() => linesOf(app.output).some((l) => BUS_LINE.test(l)), { what: 'the bus left out' });
    assert.equal(app._watcher.items().length, 0);
    await app.forgetPages();
    proxy.release();
    await waitFor(() => app._watcher.items().length > 0, { timeout: 90000, what: 'the icon on the bus' });
    assert.equal(app.proc.exitCode, null, 'the same process runs on');
    const lines = linesOf(app.output);
    assert.equal(lines.length, 2, app.output);
    assert.match(lines[0], BUS_LINE);
    assert.equal(lines[1], ANSWERS_LINE);
    await waitFor(async () => {
      try {
        return await app.evaluate('main', "document.readyState === 'complete' && !!window.__WEMPO__");
      } catch (_) {
        await app.forgetPages();
        return false;
      }
    }, { timeout: 30000, what: 'the settings page of the program started again' });
    assert.deepEqual(await invoke(app, 'is_active'), { ok: true, value: true });
  } finally {
    await app.stop();
    if (proxy) await proxy.stop();
  }
});

test('a start that only hands over to the running copy asks no bus', { timeout: 120000 }, async () => {
  const app = await startWempo({});
  const bus = await startSilentBus();
  try {
    const second = await app.runSecond([], { env: { ...app.env, DBUS_SESSION_BUS_ADDRESS: bus.address } });
    assert.deepEqual({ code: second.code, output: linesOf(second.output) }, { code: 0, output: [] });
    assert.deepEqual(bus.said, [], 'the hand-over start did not connect to the bus');
  } finally {
    await app.stop();
    await bus.stop();
  }
});
