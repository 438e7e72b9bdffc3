'use strict';
// GNOME's compositor, Mutter, headless as a Wayland display server on a given
// session bus, for end-to-end tests of a GNOME session: it offers its idle
// monitor on that bus and no window list or idle protocol to Wayland clients.
// MUTTER_DEBUG_RESET_IDLETIME lets a test end the idle time (ResetIdletime).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const dbus = require('dbus-next');
const { spawnGroup, killGroup, waitFor } = require('./harness');

const MONITOR = ['org.gnome.Mutter.IdleMonitor', '/org/gnome/Mutter/IdleMonitor/Core', 'org.gnome.Mutter.IdleMonitor'];

async function startMutter(busAddress) {
  const runtimeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-mutter-'));
  fs.chmodSync(runtimeDir, 0o700);
  const socket = 'wayland-mutter';
  const mutter = { runtimeDir, output: '', proc: null, env: { WAYLAND_DISPLAY: path.join(runtimeDir, socket) } };
  const env = { ...process.env, XDG_RUNTIME_DIR: runtimeDir, DBUS_SESSION_BUS_ADDRESS: busAddress,
                MUTTER_DEBUG_RESET_IDLETIME: '1', HOME: runtimeDir };
  for (const k of ['WAYLAND_DISPLAY', 'DISPLAY']) delete env[k];
  const bus = dbus.sessionBus({ busAddress });
  const monitor = async () => (await bus.getProxyObject(MONITOR[0], MONITOR[1])).getInterface(MONITOR[2]);
  // The test's own connection, which asks Mutter too.
  mutter.ownName = () => bus.name;
  // Milliseconds since the last input, as Mutter counts them.
  mutter.idletime = async () => Number(await (await monitor()).GetIdletime());
  mutter.resetIdletime = async () => (await monitor()).ResetIdletime();
  mutter.stop = async () => {
    bus.disconnect();
    await killGroup(mutter.proc, 2000);
    fs.rmSync(runtimeDir, { recursive: true, force: true });
  };
  try {
    mutter.proc = spawnGroup('mutter', ['--headless', '--wayland', '--no-x11', '--virtual-monitor', '1280x800',
                                        '--wayland-display', socket],
                             { env, cwd: runtimeDir, stdio: ['ignore', 'pipe', 'pipe'] });
    mutter.proc.stdout.on('data', (d) => { mutter.output += d; });
    mutter.proc.stderr.on('data', (d) => { mutter.output += d; });
    await waitFor(() => {
      if (mutter.proc.exitCode !== null) throw new Error(`mutter exited (${mutter.proc.exitCode}): ${mutter.output}`);
      return fs.existsSync(mutter.env.WAYLAND_DISPLAY) && mutter.idletime().then(() => true, () => false);
    }, { timeout: 20000, what: 'mutter\'s Wayland socket and idle monitor' });
    return mutter;
  } catch (e) {
    await mutter.stop();
    throw e;
  }
}

module.exports = { startMutter };
