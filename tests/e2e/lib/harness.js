'use strict';
// Starts the real wempo executable for an end-to-end test: its own Xvfb, its
// own session bus, a fresh HOME, and the pages reachable over the remote
// debugging protocol. Always call app.stop() in a finally block.
const { spawn, execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const net = require('node:net');
const http = require('node:http');
const CDP = require('chrome-remote-interface');

const ROOT = path.resolve(__dirname, '..', '..', '..');

function executable() {
  if (process.env.WEMPO_EXE) return path.resolve(process.env.WEMPO_EXE);
  return path.join(ROOT, 'build', 'bin', 'wempo');
}

// Every process group we started, so a crashed test run leaves nothing behind.
const started = new Set();
function killAllStarted() {
  for (const pid of started) {
    try { process.kill(-pid, 'SIGKILL'); } catch (_) { /* gone */ }
  }
}
process.on('exit', killAllStarted);
// A test run stopped from outside (timeout, Ctrl-C) must not leave Xvfb behind.
for (const sig of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
  process.once(sig, () => {
    killAllStarted();
    process.kill(process.pid, sig);
  });
}

function sleep(ms) { return new Promise((r) => setTimeout(r, ms)); }

async function waitFor(fn, { timeout = 15000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  let last;
  for (;;) {
    try {
      const v = await fn();
      if (v) return v;
    } catch (e) { last = e; }
    if (Date.now() > end) {
      throw new Error(`timed out waiting for ${what}` + (last ? `: ${last.message}` : ''));
    }
    await sleep(interval);
  }
}

function freePort() {
  return new Promise((resolve, reject) => {
    const srv = net.createServer();
    srv.unref();
    srv.on('error', reject);
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address();
      srv.close(() => resolve(port));
    });
  });
}

function run(cmd, args, env) {
  return new Promise((resolve) => {
    execFile(cmd, args, { env, timeout: 10000 }, (err, stdout, stderr) => {
      resolve({ code: err ? (err.code ?? 1) : 0, stdout: String(stdout), stderr: String(stderr) });
    });
  });
}

function spawnGroup(cmd, args, opts) {
  const child = spawn(cmd, args, { ...opts, detached: true });
  if (child.pid) started.add(child.pid);
  child.on('exit', () => started.delete(child.pid));
  return child;
}

async function killGroup(child, grace = 3000) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((r) => child.once('exit', r));
  try { process.kill(-child.pid, 'SIGTERM'); } catch (_) { return; }
  const timer = setTimeout(() => {
    try { process.kill(-child.pid, 'SIGKILL'); } catch (_) { /* gone */ }
  }, grace);
  await gone;
  clearTimeout(timer);
  // The web engine's helper processes share the group.
  try { process.kill(-child.pid, 'SIGKILL'); } catch (_) { /* gone */ }
}

// Reads one line from a stream (the display number, the bus address).
function firstLine(stream, what, timeout = 10000) {
  return new Promise((resolve, reject) => {
    let buf = '';
    const timer = setTimeout(() => reject(new Error(`no ${what} within ${timeout} ms`)), timeout);
    stream.on('data', (d) => {
      buf += d;
      const nl = buf.indexOf('\n');
      if (nl >= 0) {
        clearTimeout(timer);
        resolve(buf.slice(0, nl).trim());
      }
    });
    stream.on('end', () => { clearTimeout(timer); reject(new Error(`${what}: stream ended`)); });
  });
}

// The displays that X servers started with -displayfd take (by the tests, sway's and KWin's
// XWayland) come from the lowest free numbers; a test that takes its display away and serves the
// same number again asks for one far above them, which no other test that runs beside it takes
// in the moment between.
const SET_APART_DISPLAYS = { from: 200, to: 999 };

function displayInUse(number) {
  return fs.existsSync(`/tmp/.X${number}-lock`) || fs.existsSync(`/tmp/.X11-unix/X${number}`);
}

async function startXvfb(screen = '1920x1080x24', { setApart = false } = {}) {
  const tries = setApart ? 20 : 1;
  for (let i = 0; ; i++) {
    const { from, to } = SET_APART_DISPLAYS;
    let wanted = [];
    if (setApart) {
      let n = from + Math.floor(Math.random() * (to - from));
      while (displayInUse(n)) n = from + ((n - from + 1) % (to - from));
      wanted = [`:${n}`];
    }
    const proc = spawnGroup('Xvfb', [...wanted, '-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp'],
                            { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    try {
      const number = await firstLine(proc.stdio[3], 'Xvfb display number');
      return { proc, display: `:${number}` };
    } catch (e) {
      // Taken by another server in the moment since it was found free: the next number.
      await killGroup(proc);
      if (i + 1 >= tries) throw e;
    }
  }
}

async function startBus(env) {
  const proc = spawnGroup('dbus-daemon', ['--session', '--nofork', '--nopidfile', '--print-address'],
                          { stdio: ['ignore', 'pipe', 'ignore'], env });
  const address = await firstLine(proc.stdout, 'session bus address');
  return { proc, address };
}

function getJson(port, p) {
  return new Promise((resolve, reject) => {
    const req = http.get({ host: '127.0.0.1', port, path: p, timeout: 2000 }, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => { try { resolve(JSON.parse(body)); } catch (e) { reject(e); } });
    });
    req.on('error', reject);
    req.on('timeout', () => req.destroy(new Error('timeout')));
  });
}

const PAGE_OF = { main: '/index.html', popup: '/popup.html' };

function pageTarget(targets, label) {
  const want = PAGE_OF[label];
  if (!want) throw new Error(`unknown window label ${label}`);
  return targets.find((t) => t.type === 'page' && typeof t.url === 'string' &&
                             t.url.startsWith('wempo://localhost') && new URL(t.url).pathname === want);
}

function parseXwininfo(text) {
  const num = (re) => { const m = text.match(re); return m ? Number(m[1]) : NaN; };
  return {
    x: num(/Absolute upper-left X:\s+(-?\d+)/),
    y: num(/Absolute upper-left Y:\s+(-?\d+)/),
    width: num(/Width:\s+(\d+)/),
    height: num(/Height:\s+(\d+)/),
    mapped: /Map State:\s+IsViewable/.test(text),
  };
}

// The window managers a test can run under: openbox, a small one, for tests that need close
// requests or focus; KDE's and Xfce's, as their desktops run them (default settings).
const WINDOW_MANAGERS = {
  openbox: ['openbox', ['--sm-disable']],
  kwin: ['kwin_x11', ['--replace']],
  xfwm4: ['xfwm4', ['--replace', '--sm-client-disable', '--compositor=off']],
  mutter: ['mutter', ['--x11', '--replace', '--sm-disable']],
};

async function startWindowManager(env, name = 'openbox') {
  const [cmd, args] = WINDOW_MANAGERS[name] || [];
  if (!cmd) throw new Error(`unknown window manager ${name}`);
  const proc = spawnGroup(cmd, args, { stdio: 'ignore', env });
  await waitFor(async () => {
    const r = await run('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], env);
    return /window id/.test(r.stdout);
  }, { timeout: 20000, what: `the window manager ${name}` });
  return proc;
}

// The accessibility bus as a desktop session has it: at-spi-bus-launcher on the
// session bus, which starts the bus itself and, on demand, the registry; all of
// them stay in the launcher's process group.
async function startA11yBus(env, { screenReader = true } = {}) {
  // eslint-disable-next-line global-require
  const atspi = require('./atspi');
  const on = screenReader ? '1' : '0';
  const proc = spawnGroup(atspi.LAUNCHER, ['--launch-immediately', `--a11y=${on}`, `--screen-reader=${on}`],
                          { stdio: 'ignore', env });
  await waitFor(() => atspi.a11yBusAddress(env.DBUS_SESSION_BUS_ADDRESS),
                { timeout: 10000, what: 'the accessibility bus' });
  return proc;
}

// Options: exe (another wempo than the build's), args, files (into the data
// folder), tray (a StatusNotifierWatcher on the bus), wm (true: openbox, or a name of
// WINDOW_MANAGERS), screen (Xvfb's screen, 1920x1080x24 by default), env,
// prepare(app) (runs before wempo starts), home (the HOME of an earlier app
// stopped with keepHome: a restart on the same files; the caller removes it),
// keepHome (stop() leaves HOME in place), a11y (an accessibility bus beside the session bus:
// { screenReader: true } announces a screen reader on it, { screenReader: false } does not),
// sway (a Wayland session instead of Xvfb: true starts a headless sway that stop() ends, the
// object of an earlier startSway() is used and left running; wempo gets XWayland's DISPLAY and
// WAYLAND_DISPLAY, app.sway is the sway of lib/sway.js), kwinWayland (a Wayland session instead of
// Xvfb: KWin's, on wempo's bus, with the options of lib/kwin_wayland.js; app.kwin is it, and stop()
// ends it), setApartDisplay (Xvfb on a display number far above the ones other X servers take,
// for a test that serves the same number again after taking it away).
async function startWempo({ exe: otherExe = null, args = [], files = {}, tray = false, wm = false, env = {},
                            screen = undefined, setApartDisplay = false,
                            prepare = null, waitForPages = true, home: reusedHome = null, keepHome = false,
                            a11y = null, sway = null, kwinWayland = null } = {}) {
  const exe = otherExe || executable();
  if (!fs.existsSync(exe)) throw new Error(`wempo is not built: ${exe} (run scripts/build.sh)`);

  const home = reusedHome || fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-e2e-'));
  const keep = keepHome || Boolean(reusedHome);
  const runtimeDir = path.join(home, 'run');
  fs.mkdirSync(runtimeDir, { recursive: true, mode: 0o700 });
  const dataDir = path.join(home, '.config', 'Wempo');
  for (const [name, content] of Object.entries(files)) {
    const target = path.join(dataDir, name);
    fs.mkdirSync(path.dirname(target), { recursive: true });
    fs.writeFileSync(target, content);
  }

  const app = {
    home, dataDir, display: null, busAddress: null, proc: null, port: null, output: '',
    _x: null, _bus: null, _watcher: null, _a11y: null, _clients: new Map(), _stopped: false,
    sway: null, _ownSway: false, kwin: null,
  };

  try {
    if (sway) {
      app._ownSway = sway === true;
      // eslint-disable-next-line global-require
      app.sway = app._ownSway ? await require('./sway').startSway() : sway;
      app.display = app.sway.env.DISPLAY;
    } else if (!kwinWayland) {
      app._x = await startXvfb(screen, { setApart: setApartDisplay });
      app.display = app._x.display;
    }
    app.run = (cmd, cmdArgs) => run(cmd, cmdArgs, app.env || { ...process.env, DISPLAY: app.display });
    const baseEnv = { ...process.env };
    for (const k of ['XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'WAYLAND_DISPLAY',
                     'QT_QPA_PLATFORM', 'DBUS_SESSION_BUS_ADDRESS', 'QTWEBENGINE_CHROMIUM_FLAGS']) {
      delete baseEnv[k];
    }
    baseEnv.HOME = home;
    baseEnv.XDG_RUNTIME_DIR = runtimeDir;
    baseEnv.DISPLAY = app.display;
    // A Wayland session's variables; the runtime folder stays wempo's own, so
    // the socket is named by its whole path.
    if (app.sway) {
      for (const k of ['WAYLAND_DISPLAY', 'XDG_SESSION_TYPE', 'XDG_CURRENT_DESKTOP']) baseEnv[k] = app.sway.env[k];
    }
    app.runtimeDir = runtimeDir;
    app._bus = await startBus(baseEnv);
    app.busAddress = app._bus.address;
    // KWin's session lives on wempo's bus, as a desktop's does.
    if (kwinWayland) {
      // eslint-disable-next-line global-require
      app.kwin = await require('./kwin_wayland').startKWinWayland({ ...kwinWayland, busAddress: app.busAddress });
      app.display = app.kwin.env.DISPLAY;
      for (const k of ['DISPLAY', 'WAYLAND_DISPLAY', 'XDG_SESSION_TYPE', 'XDG_CURRENT_DESKTOP']) baseEnv[k] = app.kwin.env[k];
    }
    // On the session bus, as a desktop's window manager is (KWin takes its name there).
    if (wm && !app.sway) app._wm = await startWindowManager({ ...baseEnv, DBUS_SESSION_BUS_ADDRESS: app.busAddress },
                                               wm === true ? 'openbox' : wm);
    if (tray) {
      // eslint-disable-next-line global-require
      app._watcher = await require('./sni').startWatcher(app.busAddress);
    }
    if (a11y) app._a11y = await startA11yBus({ ...baseEnv, DBUS_SESSION_BUS_ADDRESS: app.busAddress }, a11y);
    app.port = await freePort();
    const flags = ['--disable-gpu', env.QTWEBENGINE_CHROMIUM_FLAGS].filter(Boolean).join(' ');
    app.env = {
      ...baseEnv,
      DBUS_SESSION_BUS_ADDRESS: app.busAddress,
      QT_QPA_PLATFORM: 'xcb',
      QTWEBENGINE_DISABLE_SANDBOX: '1',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${app.port}`,
      ...env,
      QTWEBENGINE_CHROMIUM_FLAGS: flags,
    };

    if (prepare) await prepare(app);
    app.spawnedAt = Date.now();
    app.proc = spawnGroup(exe, args, { env: app.env, cwd: home, stdio: ['ignore', 'pipe', 'pipe'] });
    app.proc.stdout.on('data', (d) => { app.output += d; });
    app.proc.stderr.on('data', (d) => { app.output += d; });
    app.exited = new Promise((resolve) => {
      app.proc.on('exit', (code, signal) => resolve({ code, signal }));
    });

    app.targets = () => getJson(app.port, '/json/list');

    app.cdp = async (label) => {
      const cached = app._clients.get(label);
      if (cached) return cached;
      const target = pageTarget(await app.targets(), label);
      if (!target) throw new Error(`no page for window ${label}`);
      const client = await CDP({ host: '127.0.0.1', port: app.port, target: target.id });
      client.on('disconnect', () => app._clients.delete(label));
      app._clients.set(label, client);
      return client;
    };

    app.evaluate = async (label, expression) => {
      const client = await app.cdp(label);
      const { result, exceptionDetails } = await client.Runtime.evaluate({
        expression, awaitPromise: true, returnByValue: true,
      });
      if (exceptionDetails) {
        const d = exceptionDetails.exception;
        const text = d ? (d.value !== undefined ? String(d.value) : d.description) : exceptionDetails.text;
        const err = new Error(text);
        err.value = d ? d.value : undefined;
        throw err;
      }
      return result.value;
    };

    app.waitFor = (fn, opts) => waitFor(fn, opts);

    // Drops the connections to the pages, for when another program now answers on the
    // debugging port (a relaunch inherits the environment, and with it the port).
    app.forgetPages = async () => {
      for (const c of app._clients.values()) { try { await c.close(); } catch (_) { /* closed */ } }
      app._clients.clear();
    };

    app.windowIds = async () => {
      const r = await run('xdotool', ['search', '--all', '--pid', String(app.proc.pid), '--name', '.*'], app.env);
      const ids = r.stdout.split('\n').map((s) => s.trim()).filter(Boolean);
      const out = [];
      for (const id of ids) {
        const p = await run('xprop', ['-id', id, 'WM_NAME', '_NET_WM_WINDOW_TYPE', 'WM_CLASS'], app.env);
        out.push({ id, props: p.stdout });
      }
      return out;
    };

    // main: the normal window titled "Wempo"; popup: the untitled notification window.
    app.windowId = async (label) => {
      const wins = await app.windowIds();
      const pick = wins.find((w) => {
        if (label === 'main') return /WM_NAME\(\w+\) = "Wempo"/.test(w.props) && /_NET_WM_WINDOW_TYPE_NORMAL/.test(w.props);
        if (label === 'popup') return /_NET_WM_WINDOW_TYPE_NOTIFICATION/.test(w.props) && /"wempo"/i.test(w.props);
        return false;
      });
      return pick ? pick.id : null;
    };

    app.windowGeometry = async (label) => {
      const id = await app.windowId(label);
      if (!id) return null;
      const r = await run('xwininfo', ['-id', id], app.env);
      return { id, ...parseXwininfo(r.stdout) };
    };

    app.workArea = async () => {
      const p = await run('xprop', ['-root', '_NET_WORKAREA'], app.env);
      const m = p.stdout.match(/=\s*(-?\d+),\s*(-?\d+),\s*(\d+),\s*(\d+)/);
      if (m) return { x: Number(m[1]), y: Number(m[2]), width: Number(m[3]), height: Number(m[4]) };
      const r = await run('xwininfo', ['-root'], app.env);
      const g = parseXwininfo(r.stdout);
      return { x: g.x, y: g.y, width: g.width, height: g.height };
    };

    // Closes a window the way its close button does (needs wm: true).
    app.closeWindow = async (label) => {
      const id = await app.windowId(label);
      await run('xdotool', ['windowactivate', '--sync', id], app.env);
      await run('xdotool', ['key', '--clearmodifiers', 'alt+F4'], app.env);
    };

    // Every process of wempo's group: the program and its web engine helpers.
    app.pids = async () => {
      const r = await run('pgrep', ['-g', String(app.proc.pid)], app.env);
      return r.stdout.split('\n').map((s) => Number(s.trim())).filter((n) => n > 0);
    };

    app.runSecond = (secondArgs = [], { timeout = 20000, env: secondEnv = app.env } = {}) => new Promise((resolve) => {
      const child = spawnGroup(exe, secondArgs, { env: secondEnv, cwd: home, stdio: ['ignore', 'pipe', 'pipe'] });
      let output = '';
      child.stdout.on('data', (d) => { output += d; });
      child.stderr.on('data', (d) => { output += d; });
      const timer = setTimeout(() => killGroup(child, 500), timeout);
      child.on('exit', (code, signal) => { clearTimeout(timer); resolve({ code, signal, output }); });
    });

    app.stop = async () => {
      if (app._stopped) return;
      app._stopped = true;
      await app.forgetPages();
      await killGroup(app.proc);
      if (app.kwin) await app.kwin.stop();
      if (app._watcher && typeof app._watcher.stop === 'function') {
        try { await app._watcher.stop(); } catch (_) { /* gone */ }
      }
      await killGroup(app._a11y, 1000);
      await killGroup(app._bus && app._bus.proc, 1000);
      await killGroup(app._wm, 1000);
      await killGroup(app._x && app._x.proc, 1000);
      if (app._ownSway) await app.sway.stop();
      if (!keep) fs.rmSync(home, { recursive: true, force: true });
    };

    if (waitForPages) {
      await waitFor(async () => {
        if (app.proc.exitCode !== null) throw new Error(`wempo exited early (${app.proc.exitCode}): ${app.output}`);
        const t = await app.targets();
        return pageTarget(t, 'main') && pageTarget(t, 'popup');
      }, { timeout: 30000, what: 'both pages on the debugging port' });
      for (const label of ['main', 'popup']) {
        await waitFor(() => app.evaluate(label, "document.readyState === 'complete' && !!window.__WEMPO__"),
                      { timeout: 15000, what: `page ${label} loaded` });
      }
    }
    return app;
  } catch (e) {
    if (app.stop) await app.stop();
    else {
      await killGroup(app.proc);
      await killGroup(app._a11y, 500);
      await killGroup(app._bus && app._bus.proc, 500);
      await killGroup(app._wm, 500);
      await killGroup(app._x && app._x.proc, 500);
      if (app._ownSway && app.sway) await app.sway.stop();
      if (app.kwin) await app.kwin.stop();
      if (!keep) fs.rmSync(home, { recursive: true, force: true });
    }
    throw e;
  }
}

// What the debugging port the tests reach the pages by announces on the error stream.
const DEBUGGING_LINES = /^(DevTools listening on |Remote debugging server started successfully)/;
// The program's own lines about a peer that answered later than the second it is given: the
// session bus at the start, or the X server, the compositor or the bus at a pause test's first
// question. A busy machine's peers may be that slow, and the answers count once they come
// (which the tests of the pauses check), so these lines are no fault.
const SLOW_ANSWER_LINES = [
  /^the session bus did not answer within 3 s; Wempo runs without it until it answers, and then starts again by itself: /,
  /^the session bus answers now: Wempo starts again by itself to use it$/,
  /^(full-screen test: nothing known from|idle test: no idle time from) .*, which did not answer within a second; /,
];
const isSlowAnswer = (line) => SLOW_ANSWER_LINES.some((re) => re.test(line));

// The program's lines on its error stream, without the debugging port's and the lines about a
// peer that was only slow.
function errorLines(output) {
  return output.split('\n').map((l) => l.trim()).filter((l) => l && !DEBUGGING_LINES.test(l) && !isSlowAnswer(l));
}

module.exports = {
  startWempo, waitFor, executable, freePort, getJson, killGroup, spawnGroup, DEBUGGING_LINES, errorLines, isSlowAnswer,
};
