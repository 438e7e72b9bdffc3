'use strict';
// Runs Debian's sway headless, with XWayland, for end-to-end tests on a Wayland
// desktop. Sway refuses to run as root, and tests run as root, so it runs as a
// system user of its own (made once) with a private runtime folder. Root still
// reaches its Wayland and IPC sockets; XWayland admits only sway's user, so that
// user lets root in with xhost before DISPLAY is handed out.
//
//   const sway = await startSway();
//   sway.env        // WAYLAND_DISPLAY (absolute path), DISPLAY (XWayland), SWAYSOCK, ...
//   await sway.swaymsg(['-t', 'get_tree'])   // parsed JSON, or the text when it is none
//   await sway.runAs('foot', ['--version'])  // { code, stdout, stderr }, as sway's user
//   const foot = sway.spawnAs('foot', [])    // a long-running client, ended by stop()
//   await sway.stop()
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawnGroup, killGroup, waitFor } = require('./harness');

const USER = 'wempo-sway';
const PATH_OF_USER = '/usr/local/bin:/usr/bin:/bin';

function exec(cmd, args, { env = process.env, timeout = 10000 } = {}) {
  return new Promise((resolve) => {
    execFile(cmd, args, { env, timeout }, (err, stdout, stderr) => {
      resolve({ code: err ? (typeof err.code === 'number' ? err.code : 1) : 0,
                stdout: String(stdout), stderr: String(stderr) });
    });
  });
}

// The test user: a system account without a home or a login shell. Two test
// processes may race to make it; the loser finds it made.
async function ensureUser() {
  const ids = async () => {
    const u = await exec('id', ['-u', USER]);
    const g = await exec('id', ['-g', USER]);
    return u.code === 0 && g.code === 0 ? { uid: Number(u.stdout), gid: Number(g.stdout) } : null;
  };
  let found = await ids();
  if (found) return found;
  const made = await exec('useradd', ['--system', '--no-create-home', '--home-dir', '/nonexistent',
                                      '--shell', '/usr/sbin/nologin', USER]);
  found = await ids();
  if (!found) throw new Error(`cannot make the test user ${USER}: ${made.stderr.trim()}`);
  return found;
}

// The command line that runs `cmd` as the test user with exactly `env`.
function asUser(cmd, args, env) {
  const pairs = Object.entries(env).filter(([, v]) => v !== undefined).map(([k, v]) => `${k}=${v}`);
  return ['setpriv', ['--reuid', USER, '--regid', USER, '--clear-groups', '--',
                      'env', '-i', ...pairs, cmd, ...args]];
}

function swayConfig({ width, height, displayFile }) {
  return [
    '# No bar, no nag bar, no idle or lock daemons: only what the tests ask for.',
    'swaynag_command -',
    'xwayland force',
    `output HEADLESS-1 resolution ${width}x${height} position 0 0`,
    'focus_follows_mouse no',
    'default_border normal 2',
    // Sway gives its children XWayland's DISPLAY; this one writes it down.
    `exec /bin/sh -c 'printf "%s\\n" "$DISPLAY" > ${displayFile}.tmp && mv ${displayFile}.tmp ${displayFile}'`,
    '',
  ].join('\n');
}

// Options: width, height (of the one headless output), env (more variables for sway).
async function startSway({ width = 1920, height = 1080, env: extraEnv = {} } = {}) {
  const { uid, gid } = await ensureUser();
  const runtimeDir = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-sway-'));
  fs.chownSync(runtimeDir, uid, gid);
  fs.chmodSync(runtimeDir, 0o700);
  const displayFile = path.join(runtimeDir, 'display');
  const configFile = path.join(runtimeDir, 'config');
  fs.writeFileSync(configFile, swayConfig({ width, height, displayFile }), { mode: 0o644 });
  fs.chownSync(configFile, uid, gid);

  const userEnv = {
    PATH: PATH_OF_USER, HOME: runtimeDir, XDG_RUNTIME_DIR: runtimeDir, LANG: 'C.UTF-8',
  };
  const sway = {
    user: USER, uid, gid, runtimeDir, env: null, proc: null, output: '', _clients: new Set(), _stopped: false,
  };

  sway.stop = async () => {
    if (sway._stopped) return;
    sway._stopped = true;
    for (const c of sway._clients) await killGroup(c, 1000);
    await killGroup(sway.proc, 2000);
    fs.rmSync(runtimeDir, { recursive: true, force: true });
  };

  try {
    const [cmd, args] = asUser('sway', ['-c', configFile], {
      ...userEnv, WLR_BACKENDS: 'headless', WLR_LIBINPUT_NO_DEVICES: '1', WLR_RENDERER: 'pixman', ...extraEnv,
    });
    sway.proc = spawnGroup(cmd, args, { cwd: '/', stdio: ['ignore', 'pipe', 'pipe'] });
    sway.proc.stdout.on('data', (d) => { sway.output += d; });
    sway.proc.stderr.on('data', (d) => { sway.output += d; });

    const sockets = await waitFor(() => {
      if (sway.proc.exitCode !== null) throw new Error(`sway exited (${sway.proc.exitCode}): ${sway.output}`);
      const names = fs.readdirSync(runtimeDir);
      const wayland = names.find((n) => /^wayland-\d+$/.test(n));
      const ipc = names.find((n) => /^sway-ipc\..*\.sock$/.test(n));
      return wayland && ipc && names.includes('display') ? { wayland, ipc } : null;
    }, { timeout: 15000, what: 'sway\'s sockets and XWayland\'s display' });
    const display = fs.readFileSync(displayFile, 'utf8').trim();
    if (!/^:\d+$/.test(display)) throw new Error(`sway gave no XWayland display (${JSON.stringify(display)})`);

    // A Wayland client of the test user's finds the socket by name; root's
    // programs are given its whole path, and keep their own runtime folder.
    const clientEnv = { ...userEnv, WAYLAND_DISPLAY: sockets.wayland, DISPLAY: display,
                        SWAYSOCK: path.join(runtimeDir, sockets.ipc) };
    sway.env = {
      WAYLAND_DISPLAY: path.join(runtimeDir, sockets.wayland),
      DISPLAY: display,
      SWAYSOCK: clientEnv.SWAYSOCK,
      XDG_SESSION_TYPE: 'wayland',
      XDG_CURRENT_DESKTOP: 'sway',
    };

    sway.runAs = (runCmd, runArgs = [], { env = {}, timeout = 10000 } = {}) => {
      const [c, a] = asUser(runCmd, runArgs, { ...clientEnv, ...env });
      return exec(c, a, { timeout });
    };

    sway.spawnAs = (runCmd, runArgs = [], { env = {} } = {}) => {
      const [c, a] = asUser(runCmd, runArgs, { ...clientEnv, ...env });
      const child = spawnGroup(c, a, { cwd: '/', stdio: ['ignore', 'pipe', 'pipe'] });
      child.output = '';
      child.stdout.on('data', (d) => { child.output += d; });
      child.stderr.on('data', (d) => { child.output += d; });
      sway._clients.add(child);
      child.on('exit', () => sway._clients.delete(child));
      return child;
    };

    sway.swaymsg = async (msgArgs) => {
      const r = await exec('swaymsg', ['-s', sway.env.SWAYSOCK, '-r', ...msgArgs]);
      let value = r.stdout;
      try { value = JSON.parse(r.stdout); } catch (_) { /* text */ }
      if (r.code !== 0) {
        const err = new Error(`swaymsg ${msgArgs.join(' ')} failed (${r.code}): ${r.stdout}${r.stderr}`);
        err.value = value;
        throw err;
      }
      return value;
    };

    // Every view in sway's tree, tiled or floating, with the fields tests read.
    sway.views = async () => {
      const out = [];
      const walk = (node) => {
        if ((node.type === 'con' || node.type === 'floating_con') && node.pid) out.push(node);
        for (const child of [...(node.nodes || []), ...(node.floating_nodes || [])]) walk(child);
      };
      walk(await sway.swaymsg(['-t', 'get_tree']));
      return out;
    };

    // XWayland is up once it answers; root may use it from then on.
    await waitFor(async () => {
      const r = await sway.runAs('xhost', ['+si:localuser:root']);
      return r.code === 0;
    }, { timeout: 15000, interval: 200, what: 'XWayland admitting root' });
    return sway;
  } catch (e) {
    await sway.stop();
    throw e;
  }
}

module.exports = { startSway, SWAY_USER: USER };
