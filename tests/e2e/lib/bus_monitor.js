'use strict';
// What is asked of some services on a test's session bus, as dbus-monitor
// sees it: every method call to them, whether they are on the bus or not.
const { spawnGroup, killGroup, waitFor } = require('./harness');

// The services the pause tests ask on a Wayland session.
const PAUSE_SERVICES = ['org.gnome.SessionManager', 'org.freedesktop.PowerManagement',
                        'org.gnome.Mutter.IdleMonitor', 'org.freedesktop.ScreenSaver'];

const CALL = /^method call time=([\d.]+) sender=(\S+) -> destination=(\S+) serial=\d+ path=[^;]*; interface=[^;]*; member=(\S+)/;

// calls: [{ at (ms), sender, destination, member }] as they come.
async function startBusMonitor(busAddress, services = PAUSE_SERVICES) {
  const rules = services.map((s) => `type='method_call',destination='${s}'`);
  const monitor = { calls: [], output: '' };
  monitor.proc = spawnGroup('dbus-monitor', ['--address', busAddress, ...rules],
                            { stdio: ['ignore', 'pipe', 'pipe'] });
  let pending = '';
  monitor.proc.stdout.on('data', (d) => {
    pending += d;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) {
      const m = CALL.exec(line);
      if (m) monitor.calls.push({ at: Number(m[1]) * 1000, sender: m[2], destination: m[3], member: m[4] });
      else if (line.startsWith('signal') && line.includes('member=NameAcquired')) monitor.ready = true;
    }
  });
  monitor.proc.stderr.on('data', (d) => { monitor.output += d; });
  // dbus-monitor is told its own name first, once it monitors.
  await waitFor(() => monitor.ready || monitor.proc.exitCode !== null, { what: 'dbus-monitor' });
  if (!monitor.ready) throw new Error(`dbus-monitor exited: ${monitor.output}`);
  monitor.stop = () => killGroup(monitor.proc, 1000);
  return monitor;
}

module.exports = { startBusMonitor, PAUSE_SERVICES };
