'use strict';
// Asked by the system to end (logout, `systemctl --user stop`, `kill`), the
// program ends as its tray's Quit ends it: exit code 0, what the pages stored
// on disk, and no socket left behind.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startWempo } = require('./lib/harness');

const SOCKET = (runtimeDir) => path.join(runtimeDir, `com.drovane.app-${process.getuid()}.sock`);

function within(promise, ms) {
  let timer;
  const late = new Promise((r) => { timer = setTimeout(() => r(null), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

test('SIGTERM ends the program as Quit does: exit code 0, the socket removed, local storage kept',
  { timeout: 120000 }, async () => {
    let home = null;
    try {
      const first = await startWempo({ keepHome: true });
      home = first.home;
      try {
        assert.ok(fs.statSync(SOCKET(first.runtimeDir)).isSocket());
        // The engine would write this a few seconds from now at the earliest.
        await first.evaluate('main', 'localStorage.setItem("wempo_onboarded", "1")');
        await first.forgetPages();
        process.kill(first.proc.pid, 'SIGTERM');
        const end = await within(first.exited, 15000);
        assert.deepEqual(end, { code: 0, signal: null }, first.output);
        assert.equal(fs.existsSync(SOCKET(first.runtimeDir)), false, 'no socket is left behind');
        assert.doesNotMatch(first.output, /error|could not|cannot/i);
      } finally {
        await first.stop();
      }

      const second = await startWempo({ home });
      try {
        assert.equal(await second.evaluate('main', 'localStorage.getItem("wempo_onboarded")'), '1');
      } finally {
        await second.stop();
      }
    } finally {
      if (home) fs.rmSync(home, { recursive: true, force: true });
    }
  });
