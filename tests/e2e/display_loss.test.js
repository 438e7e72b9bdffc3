'use strict';
// The display going away under the program (an X server that crashes or
// restarts, XWayland ended while the desktop goes on, a logout that closes the
// display first). When the same display answers again within a few seconds (as
// GNOME's XWayland, started again on demand, does at once), the program starts
// again there by itself, in its own process and as it was; otherwise it ends
// within a few seconds, with one line and a non-zero exit code, and leaves
// nothing that would hold a later start.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { startWempo, waitFor, spawnGroup, killGroup, errorLines } = require('./lib/harness');
const { invoke } = require('./lib/commands');
const { SOCKET } = require('./lib/instance_lock');

function within(promise, ms) {
  let timer;
  const late = new Promise((r) => { timer = setTimeout(() => r(null), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Ends the app's X server as a crash does, and resolves once it is gone.
async function killXServer(app) {
  const x = app._x.proc;
  const gone = new Promise((r) => x.once('exit', r));
  process.kill(-x.pid, 'SIGKILL');
  await gone;
}

const STARTS = [
  { name: 'a plain start (reminders stopped)', args: [] },
  { name: 'a start with --autostart (reminders running)', args: ['--autostart'] },
];

for (const { name, args } of STARTS) {
  test(`the X server gone under ${name}: the program ends with one line and a non-zero code`,
    { timeout: 120000 }, async () => {
      let home = null;
      try {
        const first = await startWempo({ args, keepHome: true, setApartDisplay: true });
        home = first.home;
        try {
          await first.forgetPages();
          await killXServer(first);
          // It gives the display a few seconds to answer again.
          const end = await within(first.exited, 20000);
          assert.ok(end, `the program still runs 20 s after its display went: ${first.output}`);
          assert.equal(end.signal, null, first.output);
          assert.notEqual(end.code, 0, first.output);
          const lines = errorLines(first.output);
          assert.equal(lines.length, 1, first.output);
          assert.match(lines[0], /^the connection to the X server broke \(error \d+\): Wempo ends without its display$/);
          assert.equal(fs.existsSync(SOCKET(first.runtimeDir)), false, 'no socket is left behind');
        } finally {
          await first.stop();
        }

        // A new start on a new server runs and shows its window.
        const second = await startWempo({ home });
        try {
          await waitFor(async () => {
            const g = await second.windowGeometry('main');
            return g && g.mapped;
          }, { timeout: 20000, what: 'the settings window of the new start' });
          assert.equal(second.proc.exitCode, null);
        } finally {
          await second.stop();
        }
      } finally {
        if (home) fs.rmSync(home, { recursive: true, force: true });
      }
    });
}

// The same display number served again at once, as GNOME's on-demand XWayland and KWin's
// restarted one are: the same process runs its program anew there, with reminders running as
// they were and the settings window shown as it was.
for (const { name, args, running, shown } of [
  { name: 'reminders running, the window hidden', args: ['--autostart'], running: true, shown: false },
  { name: 'reminders stopped, the window shown', args: [], running: false, shown: true },
]) {
  test(`the X server gone and the same display back at once (${name}): Wempo starts again there as it was`,
    { timeout: 120000 }, async () => {
      const app = await startWempo({ args, setApartDisplay: true });
      let again = null;
      try {
        await app.forgetPages();
        const before = app.output.length;
        await killXServer(app);
        again = spawnGroup('Xvfb', [app.display, '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'],
                           { stdio: 'ignore' });
        await waitFor(async () => {
          if (app.proc.exitCode !== null) throw new Error(`wempo ended: ${app.output}`);
          try {
            return await app.evaluate('main', "document.readyState === 'complete' && !!window.__WEMPO__");
          } catch (_) {
            await app.forgetPages();
            return false;
          }
        }, { timeout: 60000, what: 'the settings page of the program started again' });
        const lines = errorLines(app.output.slice(before));
        assert.equal(lines.length, 1, app.output.slice(before));
        assert.match(lines[0], new RegExp(`^the connection to the X server broke \\(error \\d+\\): Wempo starts again on the display ${app.display}, which answers again$`));
        assert.deepEqual(await invoke(app, 'is_active'), { ok: true, value: running });
        await waitFor(async () => {
          const g = await app.windowGeometry('main');
          return shown ? g && g.mapped : g !== null && !g.mapped;
        }, { what: `the settings window ${shown ? 'shown' : 'hidden'}` });
        assert.ok(fs.statSync(SOCKET(app.runtimeDir)).isSocket(), 'it answers later starts again');
        const second = await app.runSecond([]);
        assert.equal(second.code, 0, second.output);
      } finally {
        await app.stop();
        await killGroup(again, 1000);
      }
    });
}
