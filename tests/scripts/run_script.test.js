'use strict';
// The README's run command as a new user tries it: `bash scripts/run.sh` in a
// fresh clone, as root, with no display. It must bring the settings page up
// inside its own Xvfb and session bus, say that the sandbox is off for this
// run, and print no start-up notices on the error stream.
const test = require('node:test');
const assert = require('node:assert');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const CDP = require('chrome-remote-interface');
const { waitFor, freePort, getJson, killGroup, errorLines } = require('../e2e/lib/harness');

const ROOT = path.resolve(__dirname, '..', '..');

test('scripts/run.sh from a clean clone, as root without a display', { timeout: 20 * 60 * 1000 }, async (t) => {
  if (process.getuid() !== 0) { t.skip('needs root'); return; }
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-run-sh-'));
  const clone = path.join(work, 'clone');
  execFileSync('git', ['clone', '--quiet', ROOT, clone]);
  const home = path.join(work, 'home');
  fs.mkdirSync(home);

  const env = { ...process.env };
  for (const k of ['DISPLAY', 'WAYLAND_DISPLAY', 'DBUS_SESSION_BUS_ADDRESS', 'XDG_RUNTIME_DIR',
                   'XDG_CONFIG_HOME', 'XDG_DATA_HOME', 'XDG_CACHE_HOME', 'QTWEBENGINE_DISABLE_SANDBOX',
                   'QTWEBENGINE_CHROMIUM_FLAGS', 'QT_LOGGING_RULES', 'QT_LOGGING_CONF', 'QT_QPA_PLATFORM']) {
    delete env[k];
  }
  // A fresh HOME for the program, with the caches of the real one, so the
  // clone's build and npm install come from them where they can.
  const realHome = os.homedir();
  env.CCACHE_DIR = process.env.CCACHE_DIR || path.join(realHome, '.cache', 'ccache');
  env.CCACHE_BASEDIR = clone;
  env.npm_config_cache = process.env.npm_config_cache || path.join(realHome, '.npm');
  env.HOME = home;
  const port = await freePort();
  env.QTWEBENGINE_REMOTE_DEBUGGING = `127.0.0.1:${port}`;

  const child = spawn('bash', [path.join(clone, 'scripts', 'run.sh')],
                      { cwd: home, env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => { stdout += d; });
  child.stderr.on('data', (d) => { stderr += d; });
  let client = null;
  try {
    const page = await waitFor(async () => {
      if (child.exitCode !== null) throw new Error(`run.sh ended (${child.exitCode}):\n${stdout}\n${stderr}`);
      const targets = await getJson(port, '/json/list');
      return targets.find((x) => x.type === 'page' && x.url === 'wempo://localhost/index.html');
    }, { timeout: 18 * 60 * 1000, interval: 500, what: 'the settings page on the debugging port' });
    client = await CDP({ host: '127.0.0.1', port, target: page.id });
    await waitFor(async () => {
      const { result } = await client.Runtime.evaluate({
        expression: "document.readyState === 'complete' && !!window.__WEMPO__ && document.title",
        returnByValue: true,
      });
      return result.value === 'Wempo';
    }, { timeout: 20000, what: 'the settings page loaded' });
    // Late start-up lines come within a moment of the page.
    await new Promise((r) => setTimeout(r, 1500));
    const startupErrors = stderr;

    assert.match(stdout, /^Running as root: .*sandbox.* off\.$/m);
    assert.match(stdout, /^No display found: .*Xvfb.*session bus\.$/m);
    assert.match(stdout, /Ctrl\+C/);
    for (const notice of ['Init Parameters', 'QSG RHI Backend', 'GL Type', 'Sandboxing disabled',
                          'XDG_RUNTIME_DIR', 'Failed to set fd limit', 'OpenGL context', 'graphics backend']) {
      assert.ok(!startupErrors.includes(notice), `"${notice}" on the error stream:\n${startupErrors}`);
    }
    assert.deepStrictEqual(errorLines(startupErrors), [], `the error stream of a normal start:\n${startupErrors}`);

    // Ctrl+C, as run.sh says, ends the program, Xvfb and the bus.
    await client.close();
    client = null;
    const exited = new Promise((r) => child.once('exit', r));
    process.kill(-child.pid, 'SIGINT');
    await Promise.race([exited, new Promise((r) => setTimeout(r, 15000))]);
    assert.notStrictEqual(child.exitCode ?? child.signalCode, null, 'run.sh still running 15 s after Ctrl+C');
    // The program and its web engine helpers wind down within moments.
    const group = () => execFileSync('bash', ['-c', `pgrep -a -g ${child.pid} || true`]).toString().trim();
    await waitFor(() => group() === '', { timeout: 15000, what: 'every process of the run to end after Ctrl+C' })
      .catch((e) => { throw new Error(`${e.message}:\n${group()}`); });
  } finally {
    if (client) await client.close().catch(() => {});
    await killGroup(child);
    try { process.kill(-child.pid, 'SIGKILL'); } catch (_) { /* all gone */ }
    fs.rmSync(work, { recursive: true, force: true });
  }
});
