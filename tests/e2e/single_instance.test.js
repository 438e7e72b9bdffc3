'use strict';
// One copy per user: starts that race leave exactly one copy running, and a
// start that cannot answer later starts does not run at all.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { startWempo, executable, waitFor } = require('./lib/harness');

const SOCKET = (runtimeDir) => path.join(runtimeDir, `com.drovane.app-${process.getuid()}.sock`);

function start(app) {
  const child = spawn(executable(), [], { env: app.env, cwd: app.home, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  child.output = '';
  child.stdout.on('data', (d) => { child.output += d; });
  child.stderr.on('data', (d) => { child.output += d; });
  return child;
}

function killGroup(child) {
  try { process.kill(-child.pid, 'SIGKILL'); } catch (_) { /* gone */ }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Holds every start at the single-instance check itself: the test takes the
// lock that guards probe-and-listen, so each start waits for it, until the
// returned function lets them all go at once.
function holdAtLock(app) {
  const lock = `${SOCKET(app.runtimeDir)}.lock`;
  fs.mkdirSync(app.runtimeDir, { recursive: true, mode: 0o700 });
  if (!fs.existsSync(lock)) fs.writeFileSync(lock, '', { mode: 0o600 });
  const holder = spawn('flock', ['-x', lock, 'sleep', '600'], { detached: true, stdio: 'ignore' });
  const held = () => {
    try {
      execFileSync('flock', ['-n', lock, 'true'], { stdio: 'ignore' });
      return false;
    } catch (_) {
      return true;
    }
  };
  const ready = waitFor(held, { timeout: 10000, what: 'the test to hold the lock' });
  const release = () => killGroup(holder);
  return ready.then(() => release);
}

// Whether the start waits for the lock (its main thread is blocked in flock).
function waitsAtLock(child) {
  try {
    return fs.readFileSync(`/proc/${child.pid}/wchan`, 'utf8').trim() === 'locks_lock_inode_wait';
  } catch (_) {
    return false;
  }
}

// One start after the other, each once the one before waits for the lock:
// the X server fails connections asked for a dozen at once.
async function startWaiting(app) {
  const child = start(app);
  await waitFor(() => waitsAtLock(child) || child.exitCode !== null, { timeout: 30000, what: 'a start to wait' });
  return child;
}

test('a dozen simultaneous starts leave exactly one copy; the others hand over and end with 0',
  { timeout: 180000 }, async () => {
    // The starts all wait at one point right before the single-instance check
    // and go on together from there. Three rounds, the later ones over the
    // socket that the killed copy of the round before left behind.
    const mine = [];
    let release = null;
    const app = await startWempo({
      waitForPages: false,
      prepare: async (a) => {
        release = await holdAtLock(a);
        for (let i = 0; i < 11; i += 1) mine.push(await startWaiting(a));
      },
    });
    app.proc.output = '';
    app.proc.stdout.on('data', (d) => { app.proc.output += d; });
    app.proc.stderr.on('data', (d) => { app.proc.output += d; });
    try {
      let round = [...mine, app.proc];
      for (let r = 1; r <= 3; r += 1) {
        if (r > 1) {
          release = await holdAtLock(app);
          round = [];
          for (let i = 0; i < 12; i += 1) round.push(await startWaiting(app));
          mine.push(...round);
        }
        if (r === 1) await waitFor(() => waitsAtLock(app.proc), { timeout: 30000, what: 'the last start to wait' });
        release();
        const running = () => round.filter((c) => c.exitCode === null && c.signalCode === null);
        await app.waitFor(() => running().length <= 1, { timeout: 60000, what: `round ${r}: all but one start to end` });
        // The one left is the running copy, and it stays.
        await sleep(2000);
        const left = running();
        assert.equal(left.length, 1, `round ${r}: exactly one copy runs`);
        for (const c of round) {
          if (c !== left[0]) assert.equal(c.exitCode, 0, `round ${r}: ${c.output}`);
        }
        // It answers later starts: one more start hands over and ends with 0.
        const again = await app.runSecond([]);
        assert.equal(again.code, 0, again.output);
        assert.equal(left[0].exitCode, null);
        const gone = new Promise((resolve) => left[0].once('exit', resolve));
        killGroup(left[0]);
        await gone;
      }
    } finally {
      if (release) release();
      for (const c of mine) killGroup(c);
      await app.stop();
    }
  });

test('a folder at the socket path ends the start with its message', { timeout: 60000 }, async () => {
  const app = await startWempo({
    waitForPages: false,
    prepare: (a) => fs.mkdirSync(SOCKET(a.runtimeDir)),
  });
  try {
    const end = await Promise.race([app.exited, sleep(30000).then(() => null)]);
    assert.ok(end, `the start ended by itself: ${app.output}`);
    assert.notEqual(end.code, 0, app.output);
    assert.match(app.output, /cannot listen for later starts at .*\.sock/);
    assert.equal(fs.statSync(SOCKET(app.runtimeDir)).isDirectory(), true, 'the folder is left alone');
    assert.equal(fs.existsSync(path.join(app.dataDir, 'settings.json')), false);
  } finally {
    await app.stop();
  }
});
