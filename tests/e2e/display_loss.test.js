'use strict';
// The display going away under the program (an X server that crashes or
// restarts, a logout that closes the display first): it ends within a few
// seconds, with one line and a non-zero exit code, and leaves nothing that
// would hold a later start.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { startWempo, waitFor, errorLines } = require('./lib/harness');

function within(promise, ms) {
  let timer;
  const late = new Promise((r) => { timer = setTimeout(() => r(null), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

// Ends the app's X server as a crash does, and resolves once it is gone.
async function killXServer(app) {
  const x = app._x.proc;
  const gone = new Promise((r) => x.once('exit', r));
  process.kill(-x.pid, 'SIGKILL');
  await gone;
}

const STARTS = [
  { name: 'a plain start (reminders stopped)', args: [] },
  { name: 'a start with --autostart (reminders running)', args: ['--autostart'] },
];

for (const { name, args } of STARTS) {
  test(`the X server gone under ${name}: the program ends with one line and a non-zero code`,
    { timeout: 120000 }, async () => {
      let home = null;
      try {
        const first = await startWempo({ args, keepHome: true });
        home = first.home;
        try {
          await first.forgetPages();
          await killXServer(first);
          const end = await within(first.exited, 10000);
          assert.ok(end, `the program still runs 10 s after its display went: ${first.output}`);
          assert.equal(end.signal, null, first.output);
          assert.notEqual(end.code, 0, first.output);
          const lines = errorLines(first.output);
          assert.equal(lines.length, 1, first.output);
          assert.match(lines[0], /^the connection to the X server broke \(error \d+\): Wempo ends without its display$/);
        } finally {
          await first.stop();
        }

        // A new start on a new server runs and shows its window.
        const second = await startWempo({ home });
        try {
          await waitFor(async () => {
            const g = await second.windowGeometry('main');
            return g && g.mapped;
          }, { timeout: 20000, what: 'the settings window of the new start' });
          assert.equal(second.proc.exitCode, null);
        } finally {
          await second.stop();
        }
      } finally {
        if (home) fs.rmSync(home, { recursive: true, force: true });
      }
    });
}
