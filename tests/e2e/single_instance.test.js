'use strict';
// One copy per user: starts that race leave exactly one copy running, and a
// start that cannot answer later starts does not run at all.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { startWempo, executable, waitFor, errorLines } = require('./lib/harness');

const { SOCKET, killGroup, holdAtLock } = require('./lib/instance_lock');
// Where the socket goes when the runtime folder cannot be used: a folder of the program's own.
const OWN_FOLDER = (home) => path.join(home, '.cache', 'com.drovane.app');
const NOBODY = 65534;

function start(app) {
  const child = spawn(executable(), [], { env: app.env, cwd: app.home, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  child.output = '';
  child.stdout.on('data', (d) => { child.output += d; });
  child.stderr.on('data', (d) => { child.output += d; });
  return child;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// What `promise` gives, or null after `ms`; the timer goes with it, so it keeps no test waiting.
function within(promise, ms) {
  let timer;
  const late = new Promise((r) => { timer = setTimeout(() => r(null), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Whether the start waits for the lock: it has the lock file open, which it opens only to
// take the lock, while the test holds it.
function waitsAtLock(child, lock) {
  try {
    return fs.readdirSync(`/proc/${child.pid}/fd`).some((fd) => {
      try { return fs.readlinkSync(`/proc/${child.pid}/fd/${fd}`) === lock; } catch (_) { return false; }
    });
  } catch (_) {
    return false;
  }
}

// One start after the other, each once the one before waits for the lock:
// the X server fails connections asked for a dozen at once.
async function startWaiting(app) {
  const child = start(app);
  await waitFor(() => waitsAtLock(child, `${SOCKET(app.runtimeDir)}.lock`) || child.exitCode !== null,
                { timeout: 30000, what: 'a start to wait' });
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
        if (r === 1) await waitFor(() => waitsAtLock(app.proc, `${SOCKET(app.runtimeDir)}.lock`), { timeout: 30000, what: 'the last start to wait' });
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
    const end = await within(app.exited, 30000);
    assert.ok(end, `the start ended by itself: ${app.output}`);
    assert.notEqual(end.code, 0, app.output);
    assert.match(app.output, /cannot listen for later starts at .*\.sock/);
    assert.equal(fs.statSync(SOCKET(app.runtimeDir)).isDirectory(), true, 'the folder is left alone');
    assert.equal(fs.existsSync(path.join(app.dataDir, 'settings.json')), false);
  } finally {
    await app.stop();
  }
});

// Runs a node `script` as the user nobody with `socketPath` as its argument; what it
// prints gathers in `heard`.
function nodeAsNobody(script, socketPath) {
  const child = spawn('setpriv', [`--reuid=${NOBODY}`, `--regid=${NOBODY}`, '--clear-groups', '--',
                                  process.execPath, '-e', script, socketPath],
                      { detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  child.heard = '';
  child.stdout.on('data', (d) => { child.heard += d; });
  child.stderr.on('data', (d) => { child.heard += d; });
  return child;
}

// A local socket listening at `socketPath` as the user nobody, that reports every
// connection and every byte it receives; resolves once it listens.
async function listenAsNobody(socketPath) {
  const script = "const net = require('net');" +
    "net.createServer((c) => { console.log('connection');" +
    "  c.on('data', (d) => console.log('data ' + d.length)); c.on('error', () => {}); })" +
    ".listen(process.argv[1], () => console.log('listening'));";
  const child = nodeAsNobody(script, socketPath);
  await waitFor(() => child.heard.includes('listening') || child.exitCode !== null,
                { timeout: 10000, what: 'the listener of another user' });
  assert.match(child.heard, /listening/);
  return child;
}

// A folder every user may make files in, as the shared temporary folder is.
function sharedFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-shared-'));
  fs.chmodSync(dir, 0o1777);
  return dir;
}

test('without a runtime folder, a listener of another user in the shared temporary folder gets nothing',
  { timeout: 90000 }, async () => {
    // Outside a login session there is no runtime folder. Another user made the names a
    // start would fall back to in the shared temporary folder first: the runtime folder Qt
    // would make there, and the socket.
    const shared = sharedFolder();
    const qtRuntime = path.join(shared, `runtime-${os.userInfo().username}`);
    fs.mkdirSync(qtRuntime, { mode: 0o700 });
    fs.chownSync(qtRuntime, NOBODY, NOBODY);
    const listener = await listenAsNobody(SOCKET(shared));
    let app = null;
    try {
      app = await startWempo({ env: { XDG_RUNTIME_DIR: '', TMPDIR: shared } });
      assert.equal(listener.heard.trim(), 'listening', 'the other user\'s listener was never reached');
      const own = OWN_FOLDER(app.home);
      assert.equal(fs.statSync(own).mode & 0o777, 0o700, 'a folder only this user can reach');
      assert.equal(fs.statSync(own).uid, process.getuid());
      assert.ok(fs.statSync(SOCKET(own)).isSocket(), 'the copy listens in it');
      assert.ok(fs.statSync(`${SOCKET(own)}.lock`).isFile(), 'and locks there');
      // A later start finds the running copy there, and hands over to it alone.
      const second = await app.runSecond([]);
      assert.equal(second.code, 0, second.output);
      assert.equal(app.proc.exitCode, null);
      assert.equal(listener.heard.trim(), 'listening', 'nor by the later start');
    } finally {
      killGroup(listener);
      if (app) await app.stop();
      fs.rmSync(shared, { recursive: true, force: true });
    }
  });

test('a listener of another user in the private folder gets nothing, and the start says so in one line',
  { timeout: 60000 }, async () => {
    // Only root can put it there: bound elsewhere by nobody, then moved in.
    const shared = sharedFolder();
    let listener = null;
    const app = await startWempo({
      waitForPages: false,
      prepare: async (a) => {
        listener = await listenAsNobody(path.join(shared, 'elsewhere.sock'));
        fs.renameSync(path.join(shared, 'elsewhere.sock'), SOCKET(a.runtimeDir));
      },
    });
    try {
      const end = await within(app.exited, 30000);
      assert.ok(end, `the start ended by itself: ${app.output}`);
      assert.notEqual(end.code, 0, app.output);
      const lines = errorLines(app.output);
      assert.equal(lines.length, 1, app.output);
      assert.match(lines[0], new RegExp(`the program listening at .*\\.sock runs as user id ${NOBODY}, ` +
                                        'not as this user: nothing was handed to it'));
      assert.doesNotMatch(listener.heard, /data/, 'not one byte reached it');
      assert.equal(fs.existsSync(path.join(app.dataDir, 'settings.json')), false, 'the start went no further');
    } finally {
      if (listener) killGroup(listener);
      await app.stop();
      fs.rmSync(shared, { recursive: true, force: true });
    }
  });

test('a start that another start keeps waiting at the lock gives up after 10 s with one line and code 101',
  { timeout: 90000 }, async () => {
    // The other start holds the lock and is stopped there, as with Ctrl+Z.
    let release = null;
    const app = await startWempo({
      waitForPages: false,
      prepare: async (a) => { release = await holdAtLock(a, { stopped: true }); },
    });
    try {
      const end = await within(app.exited, 40000);
      assert.ok(end, `the start ended by itself: ${app.output}`);
      assert.equal(end.code, 101, app.output);
      const lines = errorLines(app.output);
      assert.equal(lines.length, 1, app.output);
      assert.match(lines[0], /cannot check for a running copy: another start of the program has held the lock \S+\.sock\.lock for 10 s/);
      assert.equal(fs.existsSync(SOCKET(app.runtimeDir)), false, 'it never listened');
    } finally {
      if (release) release();
      await app.stop();
    }
  });

test('a running copy stopped with SIGSTOP: a later start says in one line that no window comes, and fails',
  { timeout: 90000 }, async () => {
    const app = await startWempo({});
    try {
      await app.forgetPages();
      process.kill(app.proc.pid, 'SIGSTOP');
      const second = await app.runSecond([]);
      process.kill(app.proc.pid, 'SIGCONT');
      assert.equal(second.signal, null, second.output);
      assert.equal(second.code, 101, second.output);
      const lines = errorLines(second.output);
      assert.equal(lines.length, 1, second.output);
      assert.match(lines[0], /the running copy at \S+\.sock took this start but did not answer within 3 s \(stopped, or held in a debugger\?\): no window comes/);
      // Going on, the copy answers the next start again.
      const third = await app.runSecond([]);
      assert.equal(third.code, 0, third.output);
    } finally {
      try { process.kill(app.proc.pid, 'SIGCONT'); } catch (_) { /* gone */ }
      await app.stop();
    }
  });

// A start of the user nobody at `socketPath`: connects, sends a start's line, and reports
// what comes back and when the running copy hangs up.
function connectAsNobody(socketPath) {
  const script = "const net = require('net');" +
    "const c = net.connect(process.argv[1], () => { console.log('connected');" +
    "  c.write(JSON.stringify({ args: [], cwd: '/' }) + '\\n'); });" +
    "c.on('data', (d) => console.log('data ' + JSON.stringify(String(d))));" +
    "c.on('error', (e) => console.log('error ' + e.code)); c.on('close', () => console.log('closed'));";
  const child = nodeAsNobody(script, socketPath);
  child.ended = new Promise((r) => child.once('exit', r));
  return child;
}

test('a start of another user reaching the socket is dropped unheard, and the copy says so in one line',
  { timeout: 90000 }, async () => {
    // Started hidden, so that a start that was heard would show the settings window.
    const app = await startWempo({ args: ['--autostart'] });
    let stranger = null;
    try {
      const mapped = async () => {
        const g = await app.windowGeometry('main');
        return Boolean(g && g.mapped);
      };
      assert.equal(await mapped(), false, 'hidden at the start');
      // Only root can make the socket reachable for another user.
      const socket = SOCKET(app.runtimeDir);
      fs.chmodSync(app.home, 0o711);
      fs.chmodSync(app.runtimeDir, 0o711);
      fs.chmodSync(socket, 0o777);
      const before = app.output;
      stranger = connectAsNobody(socket);
      await within(stranger.ended, 15000);
      assert.match(stranger.heard, /^connected\n/, stranger.heard);
      assert.doesNotMatch(stranger.heard, /data/, 'not a byte came back');
      assert.match(stranger.heard, /closed/, 'the copy hung up');
      await waitFor(() => app.output.length > before.length, { timeout: 10000, what: 'the copy\'s line' });
      const lines = errorLines(app.output.slice(before.length));
      assert.equal(lines.length, 1, app.output);
      assert.match(lines[0], new RegExp(`^a start of user id ${NOBODY} connected at \\S+\\.sock: it was dropped, not heard$`));
      // The line it sent did nothing: the window stays hidden (an absence, so a short wait).
      await sleep(1500);
      assert.equal(await mapped(), false, 'the other user\'s start showed nothing');
      // A start of this user's own is still heard (in the folder as a start checks it).
      fs.chmodSync(app.runtimeDir, 0o700);
      fs.chmodSync(app.home, 0o700);
      const own = await app.runSecond([]);
      assert.equal(own.code, 0, own.output);
      await waitFor(mapped, { timeout: 15000, what: 'the settings window for the own start' });
    } finally {
      if (stranger) killGroup(stranger);
      await app.stop();
    }
  });

// `sudo -E wempo`: root with the user's HOME, and the runtime folder unset or the user's.
// The start is refused, and leaves nothing of root's in that HOME: the user's own later
// starts (without a runtime folder, as under su or ssh) make and use their cache folder.
for (const runtime of ['unset', "the user's"]) {
  test(`a start as root with another user's HOME (runtime folder ${runtime}) makes nothing in it`,
    { timeout: 60000 }, async () => {
      const app = await startWempo({
        waitForPages: false,
        prepare: (a) => {
          for (const p of [a.home, a.runtimeDir]) fs.chownSync(p, NOBODY, NOBODY);
          if (runtime === 'unset') a.env.XDG_RUNTIME_DIR = '';
        },
      });
      try {
        const end = await within(app.exited, 30000);
        assert.ok(end, `the start ended by itself: ${app.output}`);
        assert.equal(end.code, 101, app.output);
        assert.match(app.output, /belongs to user id 65534, neither to root nor to this user/);
        const made = [];
        const walk = (dir) => {
          for (const name of fs.readdirSync(dir)) {
            const p = path.join(dir, name);
            const st = fs.lstatSync(p);
            // The harness's own: the data folder it makes, and the runtime folder, where
            // the test's session bus (root's) keeps its files.
            if (p === app.runtimeDir) continue;
            if (st.uid === 0 && !['.config', 'Wempo'].includes(name)) made.push(path.relative(app.home, p));
            if (st.isDirectory()) walk(p);
          }
        };
        walk(app.home);
        assert.deepEqual(made, []);
      } finally {
        await app.stop();
      }
    });
}
