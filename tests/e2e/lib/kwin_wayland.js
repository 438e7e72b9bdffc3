'use strict';
// KDE's compositor, KWin 5.27, as a Wayland session for end-to-end tests:
// kwin_wayland on a virtual output, with XWayland, on the test's session bus.
// Debian's binary carries a file capability that a container refuses to run,
// so a copy of it without one is run. Its desktop entries are read from
// `dataDirs` too (KWin gives its window list to a program whose entry asks for
// it), and it lets the test take screenshots over the bus.
//
//   const kwin = await startKWinWayland({ busAddress })
//   kwin.env           // WAYLAND_DISPLAY (absolute path), DISPLAY (XWayland), ...
//   kwin.spawn(FULLSCREEN_WINDOW, ['my-app-id', '0000ff'])   // a Wayland client, ended by stop()
//   await kwin.windows()                   // the windows KWin manages
//   await kwin.screenshot('/path/shot.png')
//   await kwin.stop()
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const dbus = require('dbus-next');
const { spawnGroup, killGroup, waitFor } = require('./harness');

const KWIN = '/usr/bin/kwin_wayland';
// A native Wayland window that asks for full screen and fills itself with one colour (Debian's
// foot stops with a division by zero on KWin's virtual output).
const FULLSCREEN_WINDOW = path.resolve(__dirname, '..', '..', '..', 'build', 'tests', 'e2e', 'helpers',
                                       'wempo-test-fullscreen');
const SOCKET = 'wayland-kwin';
const SCREENSHOT = path.join(__dirname, 'kwin_screenshot.py');

let scripts = 0;

// Options: busAddress (required), width, height, dataDirs (folders holding applications/*.desktop).
async function startKWinWayland({ busAddress, width = 1920, height = 1080, dataDirs = [] } = {}) {
  const runtimeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-kwin-'));
  fs.chmodSync(runtimeDir, 0o700);
  const kwinCopy = path.join(runtimeDir, 'kwin_wayland');
  fs.copyFileSync(KWIN, kwinCopy);
  fs.chmodSync(kwinCopy, 0o755);
  const displayFile = path.join(runtimeDir, 'display');

  const env = { ...process.env };
  for (const k of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM', 'XDG_CONFIG_HOME', 'XDG_DATA_HOME',
                   'XDG_CACHE_HOME', 'XDG_SESSION_TYPE', 'XDG_CURRENT_DESKTOP']) delete env[k];
  Object.assign(env, {
    HOME: runtimeDir, XDG_RUNTIME_DIR: runtimeDir, DBUS_SESSION_BUS_ADDRESS: busAddress,
    XDG_DATA_DIRS: [...dataDirs, '/usr/local/share', '/usr/share'].join(':'),
    KWIN_SCREENSHOT_NO_PERMISSION_CHECKS: '1',
    // What the tests' KWin scripts print reaches KWin's error stream.
    QT_LOGGING_RULES: 'kwin_scripting.debug=true',
  });

  const kwin = { runtimeDir, env: null, proc: null, output: '', _clients: new Set(), _stopped: false, _bus: null };
  kwin.stop = async () => {
    if (kwin._stopped) return;
    kwin._stopped = true;
    if (kwin._bus) kwin._bus.disconnect();
    for (const c of kwin._clients) await killGroup(c, 1000);
    await killGroup(kwin.proc, 3000);
    fs.rmSync(runtimeDir, { recursive: true, force: true });
  };

  try {
    // KWin gives the programs it starts XWayland's DISPLAY; this one writes it down.
    const tell = `/bin/sh -c 'printf "%s\\n" "$DISPLAY" > ${displayFile}.tmp && mv ${displayFile}.tmp ${displayFile}'`;
    kwin.proc = spawnGroup(kwinCopy, ['--virtual', '--xwayland', '--no-lockscreen', '--socket', SOCKET,
                                      '--width', String(width), '--height', String(height), tell],
                           { env, cwd: runtimeDir, stdio: ['ignore', 'pipe', 'pipe'] });
    kwin.proc.stdout.on('data', (d) => { kwin.output += d; });
    kwin.proc.stderr.on('data', (d) => { kwin.output += d; });
    await waitFor(() => {
      if (kwin.proc.exitCode !== null) throw new Error(`kwin_wayland exited (${kwin.proc.exitCode}): ${kwin.output}`);
      return fs.existsSync(path.join(runtimeDir, SOCKET)) && fs.existsSync(displayFile);
    }, { timeout: 30000, what: 'KWin\'s Wayland socket and XWayland\'s display' });
    const display = fs.readFileSync(displayFile, 'utf8').trim();
    if (!/^:\d+$/.test(display)) throw new Error(`KWin gave no XWayland display (${JSON.stringify(display)})`);
    kwin.env = {
      WAYLAND_DISPLAY: path.join(runtimeDir, SOCKET), DISPLAY: display,
      XDG_SESSION_TYPE: 'wayland', XDG_CURRENT_DESKTOP: 'KDE',
    };

    // A Wayland client of the session (root's, as KWin is).
    kwin.spawn = (cmd, args = [], { env: extra = {} } = {}) => {
      const clientEnv = { ...env, WAYLAND_DISPLAY: SOCKET, DISPLAY: display, ...extra };
      delete clientEnv.QT_LOGGING_RULES;
      const child = spawnGroup(cmd, args, { env: clientEnv, cwd: runtimeDir, stdio: ['ignore', 'pipe', 'pipe'] });
      child.output = '';
      child.stdout.on('data', (d) => { child.output += d; });
      child.stderr.on('data', (d) => { child.output += d; });
      kwin._clients.add(child);
      child.on('exit', () => kwin._clients.delete(child));
      return child;
    };

    kwin._bus = dbus.sessionBus({ busAddress });
    // KWin's scripting object has two loadScript methods (s and ss): calls are made by hand.
    const call = async (objectPath, iface, member, signature = '', body = []) => {
      const reply = await kwin._bus.call(new dbus.Message({
        destination: 'org.kde.KWin', path: objectPath, interface: iface, member, signature, body,
      }));
      return reply.body;
    };
    await waitFor(() => call('/Scripting', 'org.freedesktop.DBus.Peer', 'Ping').then(() => true, () => false),
                  { timeout: 15000, what: 'KWin on the bus' });

    // Runs a KWin script whose body returns a value; resolves to that value (through JSON).
    kwin.evaluate = async (body) => {
      const name = `wempo-test-${process.pid}-${++scripts}`;
      const mark = `${name}:`;
      const file = path.join(runtimeDir, `${name}.js`);
      fs.writeFileSync(file, `print(${JSON.stringify(mark)} + JSON.stringify((function () { ${body} })()));\n`);
      const from = kwin.output.length;
      await call('/Scripting', 'org.kde.kwin.Scripting', 'loadScript', 'ss', [file, name]);
      // Starts every script loaded and not yet running: this one.
      await call('/Scripting', 'org.kde.kwin.Scripting', 'start');
      const line = await waitFor(() => kwin.output.slice(from).split('\n').find((l) => l.includes(mark)),
                                 { timeout: 5000, what: `the output of ${name}` });
      await call('/Scripting', 'org.kde.kwin.Scripting', 'unloadScript', 's', [name]);
      return JSON.parse(line.slice(line.indexOf(mark) + mark.length));
    };

    // The windows KWin manages (its scripts see no unmanaged ones), with what tests read.
    kwin.windows = () => kwin.evaluate(`return workspace.clientList().map(function (w) {
      return { caption: String(w.caption), resourceClass: String(w.resourceClass), pid: w.pid,
               active: !!w.active, fullScreen: !!w.fullScreen,
               geometry: [w.frameGeometry.x, w.frameGeometry.y, w.frameGeometry.width, w.frameGeometry.height] };
    });`);

    // The whole screen as KWin draws it, into a PNG file.
    kwin.screenshot = (file) => new Promise((resolve, reject) => {
      execFile('/usr/bin/python3', [SCREENSHOT, busAddress, file], { timeout: 30000 }, (err, stdout, stderr) => {
        if (err) reject(new Error(`screenshot failed: ${stderr || err.message}`));
        else resolve(file);
      });
    });
    return kwin;
  } catch (e) {
    await kwin.stop();
    throw e;
  }
}

module.exports = { startKWinWayland, FULLSCREEN_WINDOW };
