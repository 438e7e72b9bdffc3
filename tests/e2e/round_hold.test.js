'use strict';
// A round of several due cards under sway: a program made full screen while
// the round's first card is up, or in the gap before the next, holds the
// rest of the round back (with "Quiet in fullscreen" on); they are neither
// shown nor counted done, and reminders run again once full screen ends.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startWempo, waitFor } = require('./lib/harness');
const { invoke } = require('./lib/commands');
const { settingsFile, USUAL_FIELDS } = require('./lib/settings_file');
const { waitForPause } = require('./lib/pauses');
const { watchPopups } = require('./lib/popup_probe');

const FOOT = 'wempo-test-foot';
const ROUND = ['water', 'ogen', 'houding'];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function doneCounts(app) {
  const record = JSON.parse((await invoke(app, 'get_tracking')).value);
  return (record.days[record.today] || {}).done || {};
}

// Wempo under sway with the three cards due together 20 s after the start,
// 3 s each, and foot in front; resolves once the round's first card is
// announced to the popup page.
async function startRound() {
  const intervals = Object.fromEntries(ROUND.map((k) => [k, 20]));
  const app = await startWempo({
    sway: true,
    files: { 'settings.json': settingsFile({ on: ROUND, intervals,
                                             fields: { ...USUAL_FIELDS, popup_duration: 3, fullscreen_pause: true } }) },
  });
  try {
    const foot = app.sway.spawnAs('foot', ['--app-id', FOOT, 'sleep', '300']);
    await waitFor(async () => (await app.sway.views()).some((v) => v.app_id === FOOT && v.focused),
                  { what: 'foot in front' });
    const popups = await watchPopups(app);
    assert.deepEqual(await invoke(app, 'start_tivolo'), { ok: true, value: null });

    // Every countdown started together: the three cards are due in one pass.
    await waitFor(async () => (await popups.seen()).length === 1, { timeout: 40000, interval: 100,
                                                                   what: 'the round\'s first card' });
    return { app, foot, popups };
  } catch (error) {
    await app.stop();
    throw error;
  }
}

async function makeFootFullScreen(app) {
  await app.sway.swaymsg([`[app_id="${FOOT}"]`, 'fullscreen', 'enable']);
  await waitFor(async () => (await app.sway.views()).some((v) => v.app_id === FOOT && v.fullscreen_mode === 1),
                { what: 'foot full screen' });
}

test('a program made full screen while a round\'s first card is up holds back the rest of the round',
     { timeout: 150000 }, async () => {
  const { app, foot, popups } = await startRound();
  try {
    await makeFootFullScreen(app);

    // The next card would come 5 s after the first was hidden, the third 8.5 s later.
    await sleep(20000);
    const seen = await popups.seen();
    assert.equal(seen.length, 1, `cards shown: ${seen.map((s) => s.data.type).join(', ')}`);
    const first = seen[0].data.type;
    assert.deepEqual(await doneCounts(app), { [first]: 1 });
    await waitForPause(app, first, true, { what: 'the full-screen pause after the round' });

    await app.sway.swaymsg([`[app_id="${FOOT}"]`, 'fullscreen', 'disable']);
    await waitForPause(app, first, false, { what: 'reminders running after full screen' });
    foot.kill('SIGTERM');
  } finally {
    await app.stop();
  }
});

test('a program made full screen in the gap between two cards of a round holds back the next card',
     { timeout: 150000 }, async () => {
  const { app, foot, popups } = await startRound();
  try {
    // The first card's end: its window mapped, then unmapped again.
    await popups.nextShowing();
    await makeFootFullScreen(app);

    // The next card would come 5 s after the first was hidden. Instead the
    // round ends, and the pass after it finds the pause.
    await waitForPause(app, (await popups.seen())[0].data.type, true,
                       { what: 'the full-screen pause after the round' });
    const seen = await popups.seen();
    assert.equal(seen.length, 1, `cards shown: ${seen.map((s) => s.data.type).join(', ')}`);
    const first = seen[0].data.type;
    assert.deepEqual(await doneCounts(app), { [first]: 1 });

    await app.sway.swaymsg([`[app_id="${FOOT}"]`, 'fullscreen', 'disable']);
    await waitForPause(app, first, false, { what: 'reminders running after full screen' });
    assert.equal((await popups.seen()).length, 1, 'no held card comes at once');
    foot.kill('SIGTERM');
  } finally {
    await app.stop();
  }
});
