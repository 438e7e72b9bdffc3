'use strict';
// A session bus that gives no answer at start (one that accepts connections
// and never says a word, and a real one stopped): Wempo finds out within a
// second, says so in one line and runs without it; its first card comes on
// time, and SIGTERM ends it with exit code 0.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { startWempo, waitFor, spawnGroup, killGroup } = require('./lib/harness');
const { watchPopups } = require('./lib/popup_probe');
const { settingsFile, USUAL_FIELDS } = require('./lib/settings_file');

// Lines the remote-debugging port (which only the tests open) prints at start.
const DEBUGGING_LINES = /^(DevTools listening on |Remote debugging server started successfully)/;
const BUS_LINE = /^the session bus did not answer within a second; Wempo runs without it until its next start: .+$/;
// Only "water", every 15 s, started by the start itself: its first card is
// due 15 s after the start. "On time" leaves room for a busy machine's start,
// not for a bus that holds the program (a stopped bus cost a start 25 s).
const INTERVAL_S = 15;
const ON_TIME_S = INTERVAL_S + 9;

function within(promise, ms) {
  let timer;
  const late = new Promise((r) => { timer = setTimeout(() => r(null), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Takes connections on a socket of a scratch folder and never answers.
async function startSilentBus() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-silent-bus-'));
  const socket = path.join(folder, 'bus');
  const peers = [];
  const server = net.createServer((peer) => { peers.push(peer); peer.on('error', () => {}); });
  await new Promise((resolve, reject) => { server.once('error', reject); server.listen(socket, resolve); });
  return {
    address: `unix:path=${socket}`,
    connections: () => peers.length,
    async stop() {
      for (const p of peers) p.destroy();
      await new Promise((r) => server.close(r));
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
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

    const lines = app.output.split('\n').filter((l) => l.trim() && !DEBUGGING_LINES.test(l));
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
      check: () => waitFor(() => tray.said.some((s) => s.dock), { what: 'the icon docked in the X11 tray' }),
    });
    // Asked once at the start; nothing of Qt's or the web engine's tried it after.
    assert.equal(bus.connections(), 1);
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
    const lines = app.output.split('\n').filter((l) => l.trim() && !DEBUGGING_LINES.test(l));
    assert.deepEqual(lines, []);
  } finally {
    await app.stop();
  }
});
