'use strict';
// Asked by the system to end (logout, `systemctl --user stop`, `kill`), the
// program ends as its tray's Quit ends it: exit code 0, what the pages stored
// on disk (also when the disk is slow, within the time a logout gives), and
// no socket left behind.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startWempo, errorLines } = require('./lib/harness');
const { SOCKET, holdAtLock } = require('./lib/instance_lock');

function within(promise, ms) {
  let timer;
  const late = new Promise((r) => { timer = setTimeout(() => r(null), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

test('SIGTERM ends the program as Quit does: exit code 0, the socket removed, local storage kept',
  { timeout: 120000 }, async () => {
    let home = null;
    try {
      const first = await startWempo({ keepHome: true });
      home = first.home;
      try {
        assert.ok(fs.statSync(SOCKET(first.runtimeDir)).isSocket());
        // The engine would write this a few seconds from now at the earliest.
        await first.evaluate('main', 'localStorage.setItem("wempo_onboarded", "1")');
        await first.forgetPages();
        process.kill(first.proc.pid, 'SIGTERM');
        const end = await within(first.exited, 15000);
        assert.deepEqual(end, { code: 0, signal: null }, first.output);
        assert.equal(fs.existsSync(SOCKET(first.runtimeDir)), false, 'no socket is left behind');
        assert.doesNotMatch(errorLines(first.output).join('\n'), /error|could not|cannot/i, first.output);
      } finally {
        await first.stop();
      }

      const second = await startWempo({ home });
      try {
        assert.equal(await second.evaluate('main', 'localStorage.getItem("wempo_onboarded")'), '1');
      } finally {
        await second.stop();
      }
    } finally {
      if (home) fs.rmSync(home, { recursive: true, force: true });
    }
  });

// Moments of a start, each seen from outside as it comes (polled in /proc and on the
// socket), so the signal lands in that step of the start.
function mapsHave(pid, library) {
  try { return fs.readFileSync(`/proc/${pid}/maps`, 'utf8').includes(library); } catch (_) { return false; }
}
function hasOpen(pid, file) {
  try {
    return fs.readdirSync(`/proc/${pid}/fd`).some((fd) => {
      try { return fs.readlinkSync(`/proc/${pid}/fd/${fd}`) === file; } catch (_) { return false; }
    });
  } catch (_) {
    return false;
  }
}
const MOMENTS = [
  { name: 'Qt\'s X11 plugin loading', reached: (app) => mapsHave(app.proc.pid, 'libqxcb') },
  // That step lasts a moment only: the test holds the lock, so the start waits in it.
  { name: 'the look for a running copy', holdAtLock: true,
    reached: (app) => hasOpen(app.proc.pid, `${SOCKET(app.runtimeDir)}.lock`) },
  { name: 'the socket listening', reached: (app) => fs.existsSync(SOCKET(app.runtimeDir)) },
  { name: 'the pages loading', reached: async (app) => {
    try { return (await app.targets()).some((t) => t.type === 'page'); } catch (_) { return false; }
  } },
];

for (const moment of MOMENTS) {
  test(`SIGTERM at ${moment.name} ends the start with exit code 0, not by the signal`,
    { timeout: 60000 }, async () => {
      let release = null;
      const app = await startWempo({
        waitForPages: false,
        prepare: moment.holdAtLock ? async (a) => { release = await holdAtLock(a); } : null,
      });
      try {
        // Polled as fast as the test can: each step lasts a moment only.
        const end = Date.now() + 30000;
        while (!(await moment.reached(app))) {
          assert.equal(app.proc.exitCode, null, `the start ended before ${moment.name}: ${app.output}`);
          assert.ok(Date.now() < end, `no ${moment.name} within 30 s`);
          await new Promise((r) => setImmediate(r));
        }
        process.kill(app.proc.pid, 'SIGTERM');
        const ended = await within(app.exited, 15000);
        assert.deepEqual(ended, { code: 0, signal: null }, `${moment.name}: ${app.output}`);
      } finally {
        if (release) release();
        await app.stop();
      }
    });
}

// A logout on a busy machine or a slow disk, right after the page stored something (a change to
// the Today list): each write of the web engine's local storage takes 1.7 s from the signal on.
// The ending goes on as long as it makes progress, so the change is there at the next start;
// an ending that makes none is cut, and says so in one line.
const SLOW_WRITES = path.resolve(__dirname, '..', '..', 'build', 'tests', 'e2e', 'helpers',
                                 'libwempo-test-slow-writes.so');

function slowedStorage(app) {
  const sw = path.join(app.home, 'slow-writes');
  Object.assign(app.env, {
    LD_PRELOAD: SLOW_WRITES,
    WEMPO_TEST_SLOW_FOLDER: path.join(app.home, '.local', 'share', 'Wempo', 'webview', 'Local Storage'),
    WEMPO_TEST_SLOW_SWITCH: sw,
  });
  return (ms) => fs.writeFileSync(sw, String(ms));
}

const ENDING_LINES = /storage was still open|Wempo was ended/;

test('SIGTERM right after the page stored something, on a slow disk: the ending waits for the storage',
  { timeout: 180000 }, async () => {
    let home = null;
    try {
      let slow = null;
      const first = await startWempo({ keepHome: true, prepare: (a) => { slow = slowedStorage(a); } });
      home = first.home;
      try {
        // A key of the test's own, which the page's own code leaves alone at its next start.
        await first.evaluate('main', 'localStorage.setItem("wempo_e2e_kept", "Tea at 10:00")');
        await first.forgetPages();
        slow(1700);
        process.kill(first.proc.pid, 'SIGTERM');
        const end = await within(first.exited, 30000);
        assert.deepEqual(end, { code: 0, signal: null }, first.output);
        assert.doesNotMatch(first.output, ENDING_LINES);
      } finally {
        await first.stop();
      }

      const second = await startWempo({ home });
      try {
        assert.equal(await second.evaluate('main', 'localStorage.getItem("wempo_e2e_kept")'), 'Tea at 10:00');
      } finally {
        await second.stop();
      }
    } finally {
      if (home) fs.rmSync(home, { recursive: true, force: true });
    }
  });

test('SIGTERM while the storage makes no progress: the ending is cut with one line, exit code 0',
  { timeout: 120000 }, async () => {
    let slow = null;
    const app = await startWempo({ prepare: (a) => { slow = slowedStorage(a); } });
    try {
      await app.evaluate('main', 'localStorage.setItem("wempo_onboarded", "1")');
      await app.forgetPages();
      const before = app.output.length;
      // A write that takes a minute: a disk that has stopped answering.
      slow(60000);
      process.kill(app.proc.pid, 'SIGTERM');
      const end = await within(app.exited, 30000);
      assert.deepEqual(end, { code: 0, signal: null }, app.output);
      const lines = app.output.slice(before).split('\n').filter((l) => ENDING_LINES.test(l));
      assert.equal(lines.length, 1, app.output.slice(before));
      assert.match(lines[0], /^the web engine's storage was still open \d+\.\d s after its profile was deleted, with nothing written for 2\.5 s: what the pages stored last may be lost$/);
    } finally {
      await app.stop();
    }
  });
