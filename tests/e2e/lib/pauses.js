'use strict';
// Whether the scheduler holds reminders back, as get_timers shows it: while a
// pause holds, every pass restarts every countdown, so the published start of
// a countdown keeps moving on; while reminders run, it stays where it was.
const { waitFor } = require('./harness');
const { invoke } = require('./commands');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function countdownStart(app, key) {
  const r = await invoke(app, 'get_timers');
  if (!r.ok || !r.value[key]) throw new Error(`no countdown for ${key}: ${JSON.stringify(r)}`);
  return r.value[key][0];
}

// Two readings a little over two passes apart: a pause restarts the
// countdown at each of them.
async function pausedNow(app, key) {
  const before = await countdownStart(app, key);
  await sleep(2200);
  // The start is worked out anew at each pass, from a monotonic time point
  // and the wall clock, so it may move by a millisecond while nothing pauses.
  return (await countdownStart(app, key)) - before > 1000;
}

function waitForPause(app, key, paused, { timeout = 20000, what } = {}) {
  return waitFor(async () => (await pausedNow(app, key)) === paused,
                 { timeout, interval: 0, what: what || (paused ? 'the pause' : 'reminders running') });
}

module.exports = { countdownStart, pausedNow, waitForPause };
