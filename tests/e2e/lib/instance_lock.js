'use strict';
// The single-instance socket and the lock that guards probe-and-listen, as a
// test sees them from outside.
const fs = require('node:fs');
const path = require('node:path');
const { spawn, execFileSync } = require('node:child_process');
const { waitFor } = require('./harness');

const SOCKET = (runtimeDir) => path.join(runtimeDir, `com.drovane.app-${process.getuid()}.sock`);

function killGroup(child) {
  try { process.kill(-child.pid, 'SIGKILL'); } catch (_) { /* gone */ }
}

// Holds every start at the single-instance check itself: the test takes the
// lock that guards probe-and-listen, so each start waits for it, until the
// returned function lets them all go at once. `stopped`: the holder is then stopped, as a start
// stopped with Ctrl+Z while it holds the lock is.
function holdAtLock(app, { stopped = false } = {}) {
  const lock = `${SOCKET(app.runtimeDir)}.lock`;
  fs.mkdirSync(app.runtimeDir, { recursive: true, mode: 0o700 });
  if (!fs.existsSync(lock)) fs.writeFileSync(lock, '', { mode: 0o600 });
  const holder = spawn('flock', ['-x', lock, 'sleep', '600'], { detached: true, stdio: 'ignore' });
  const held = () => {
    try {
      execFileSync('flock', ['-n', lock, 'true'], { stdio: 'ignore' });
      return false;
    } catch (_) {
      return true;
    }
  };
  const ready = waitFor(held, { timeout: 10000, what: 'the test to hold the lock' });
  const release = () => killGroup(holder);
  return ready.then(() => {
    if (stopped) process.kill(-holder.pid, 'SIGSTOP');
    return release;
  });
}

module.exports = { SOCKET, killGroup, holdAtLock };
