'use strict';
// The desktop's session manager (KDE Plasma's ksmserver, any XSMP one) at logout: Wempo asks
// not to be started again with the restored session (a restart hint of never), since its
// sign-in entry starts it; a copy restored from a session saved before ends at once and
// shows nothing, so the sign-in entry's --autostart is what runs.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startWempo, waitFor, spawnGroup, killGroup } = require('./lib/harness');

const SESSION_MANAGER = path.resolve(__dirname, '..', '..', 'build', 'tests', 'e2e', 'helpers',
                                     'wempo-test-session-manager');
// XSMP's restart style hints.
const RESTART_IF_RUNNING = 0;
const RESTART_NEVER = 3;

async function startSessionManager() {
  const sm = { said: [], address: null };
  sm.proc = spawnGroup(SESSION_MANAGER, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  let pending = '';
  sm.proc.stdout.on('data', (d) => {
    pending += d;
    const lines = pending.split('\n');
    pending = lines.pop();
    for (const line of lines) {
      if (sm.address === null) sm.address = line.trim();
      else if (line.trim()) sm.said.push(JSON.parse(line));
    }
  });
  await waitFor(() => sm.address !== null || sm.proc.exitCode !== null, { what: 'the session manager' });
  assert.ok(sm.address, 'the session manager listens');
  sm.save = () => sm.proc.stdin.write('save\n');
  sm.stop = () => killGroup(sm.proc, 500);
  return sm;
}

test('at logout Wempo asks the session manager never to start it again; a restored copy ends at once',
     { timeout: 120000 }, async () => {
  const sm = await startSessionManager();
  try {
    const app = await startWempo({ args: ['--autostart'], env: { SESSION_MANAGER: sm.address } });
    try {
      const registered = await waitFor(() => sm.said.find((s) => s.registered), { what: 'Wempo registered' });
      sm.save();
      await waitFor(() => sm.said.some((s) => s.done !== undefined), { what: 'the save done' });
      const hints = sm.said.filter((s) => s.property === 'RestartStyleHint');
      assert.ok(hints.length > 0, JSON.stringify(sm.said));
      assert.deepEqual(hints[hints.length - 1].values, [RESTART_NEVER],
                       `not ${RESTART_IF_RUNNING}, which restores it beside the sign-in entry`);

      // What a session saved before (by an earlier version) restores at the next sign-in,
      // while the sign-in entry's copy runs: it hands nothing over, so no window shows.
      const restored = await app.runSecond(['-session', `${registered.registered}_1`]);
      assert.deepEqual({ code: restored.code, signal: restored.signal, output: restored.output },
                       { code: 0, signal: null, output: '' });
      const main = await app.windowGeometry('main');
      assert.ok(!main || !main.mapped, 'the settings window stays hidden');
      assert.equal(app.proc.exitCode, null);
    } finally {
      await app.stop();
    }
  } finally {
    await sm.stop();
  }
});
