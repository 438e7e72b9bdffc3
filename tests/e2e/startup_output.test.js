'use strict';
// What a start prints on the error stream: nothing of the web engine's
// start-up notices by default, also when the page's restart started it, and
// its context report when the user's own logging rules ask for it.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startWempo, executable, waitFor, errorLines } = require('./lib/harness');

const NOTICES = ['Init Parameters', 'QSG RHI Backend', 'Sandboxing disabled by user.',
                 'Cannot create platform OpenGL context', 'No suitable graphics backend found'];

async function outputOfAStart(env) {
  const app = await startWempo({ env });
  try {
    await new Promise((r) => setTimeout(r, 1000));
    return app.output;
  } finally {
    await app.stop();
  }
}

test('a normal start keeps the start-up notices off; the user\'s logging rules bring them back',
     { timeout: 120000 }, async () => {
  const quiet = await outputOfAStart({});
  for (const notice of NOTICES) assert.ok(!quiet.includes(notice), `"${notice}" in:\n${quiet}`);

  const asked = await outputOfAStart({ QT_LOGGING_RULES: 'qt.webenginecontext.info=true' });
  assert.match(asked, /Init Parameters/);
  assert.match(asked, /QSG RHI Backend/);
});

// The runtime folder as it may be outside a login session or set up wrongly. Qt warns about
// each; the program finds a folder of its own instead, so the start prints nothing.
const NOBODY = 65534;
const RUNTIME_CASES = [
  { name: 'XDG_RUNTIME_DIR not set',
    start: (home) => ({ env: { XDG_RUNTIME_DIR: '', TMPDIR: path.join(home, 'tmp') } }),
    setUp: (home) => fs.mkdirSync(path.join(home, 'tmp'), { mode: 0o700 }) },
  { name: 'a runtime folder of another user', prepare: (a) => fs.chownSync(a.runtimeDir, NOBODY, NOBODY) },
  { name: 'a runtime folder with mode 0755', prepare: (a) => fs.chmodSync(a.runtimeDir, 0o755) },
];

for (const c of RUNTIME_CASES) {
  test(`${c.name}: nothing of Qt's warnings about it, and a start that prints nothing`,
    { timeout: 90000 }, async () => {
      const home = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-e2e-'));
      try {
        if (c.setUp) c.setUp(home);
        const app = await startWempo({ home, prepare: c.prepare, ...(c.start ? c.start(home) : {}) });
        try {
          // Qt asks for the runtime folder while it starts, before the pages load.
          assert.doesNotMatch(app.output, /QStandardPaths|runtime directory|XDG_RUNTIME_DIR/);
          assert.deepEqual(errorLines(app.output), []);
        } finally {
          await app.stop();
        }
      } finally {
        fs.rmSync(home, { recursive: true, force: true });
      }
    });
}

// The processes running the build's program in the environment of `app` (its debugging port).
function copiesOf(app) {
  const port = `QTWEBENGINE_REMOTE_DEBUGGING=${app.env.QTWEBENGINE_REMOTE_DEBUGGING}`;
  return fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number).filter((pid) => {
    try {
      return fs.readlinkSync(`/proc/${pid}/exe`) === executable() &&
        fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').includes(port);
    } catch (_) { return false; }
  });
}

test('a copy started by the page\'s restart prints nothing either: it gets the environment the first was given',
     { timeout: 120000 }, async () => {
  const app = await startWempo({});
  let restarted = [];
  try {
    const first = app.proc.pid;
    // Its answer may not come back before the page goes with the program.
    await app.evaluate('main', 'setTimeout(() => window.__WEMPO__.relaunch_app(), 0); true');
    await app.exited;
    await app.forgetPages();
    await waitFor(() => (restarted = copiesOf(app).filter((p) => p !== first)).length > 0,
                  { what: 'the restarted copy' });
    await waitFor(() => app.evaluate('main', "document.readyState === 'complete' && !!window.__WEMPO__"),
                  { timeout: 30000, what: 'the restarted copy\'s page' });
    const environ = fs.readFileSync(`/proc/${restarted[0]}/environ`, 'utf8').split('\0');
    assert.ok(!environ.some((e) => e.startsWith('QT_XCB_GL_INTEGRATION=')), 'nothing the first copy set for itself');
    for (const notice of NOTICES) assert.ok(!app.output.includes(notice), `"${notice}" in:\n${app.output}`);
  } finally {
    await app.forgetPages();
    for (const pid of restarted) { try { process.kill(-pid, 'SIGKILL'); } catch (_) { /* gone */ } }
    await app.stop();
  }
});
