'use strict';
// One copy per user: starts that race leave exactly one copy running, and a
// start that cannot answer later starts does not run at all.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { startWempo, executable } = require('./lib/harness');

const SOCKET = (runtimeDir) => path.join(runtimeDir, `com.drovane.app-${process.getuid()}.sock`);

function killGroup(child) {
  try { process.kill(-child.pid, 'SIGKILL'); } catch (_) { /* gone */ }
}

test('a dozen simultaneous starts leave exactly one copy; the others hand over and end with 0',
  { timeout: 120000 }, async () => {
    const others = [];
    const app = await startWempo({
      waitForPages: false,
      // Eleven starts go off right before the harness's own twelfth.
      prepare: (a) => {
        for (let i = 0; i < 11; i += 1) {
          const child = spawn(executable(), [], { env: a.env, cwd: a.home, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
          child.output = '';
          child.stdout.on('data', (d) => { child.output += d; });
          child.stderr.on('data', (d) => { child.output += d; });
          child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
          others.push(child);
        }
      },
    });
    const all = [...others, app.proc];
    try {
      const running = () => all.filter((c) => c.exitCode === null && c.signalCode === null);
      await app.waitFor(() => running().length <= 1, { timeout: 60000, what: 'all but one start to end' });
      // The one left is the running copy, and it stays.
      await new Promise((r) => setTimeout(r, 2000));
      const left = running();
      assert.equal(left.length, 1, 'exactly one copy runs');
      for (const c of all) {
        if (c === left[0]) continue;
        assert.equal(c.exitCode, 0, c === app.proc ? app.output : c.output);
      }
      // It answers later starts: one more start hands over and ends with 0.
      const again = await app.runSecond([]);
      assert.equal(again.code, 0, again.output);
      assert.equal(left[0].exitCode, null);
    } finally {
      for (const c of others) killGroup(c);
      await app.stop();
    }
  });

test('a folder at the socket path ends the start with its message', { timeout: 60000 }, async () => {
  const app = await startWempo({
    waitForPages: false,
    prepare: (a) => fs.mkdirSync(SOCKET(a.runtimeDir)),
  });
  try {
    const end = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r(null), 30000))]);
    assert.ok(end, `the start ended by itself: ${app.output}`);
    assert.notEqual(end.code, 0, app.output);
    assert.match(app.output, /cannot listen for later starts at .*\.sock/);
    assert.equal(fs.statSync(SOCKET(app.runtimeDir)).isDirectory(), true, 'the folder is left alone');
    assert.equal(fs.existsSync(path.join(app.dataDir, 'settings.json')), false);
  } finally {
    await app.stop();
  }
});
