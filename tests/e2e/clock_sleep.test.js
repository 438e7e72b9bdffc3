'use strict';
// A laptop's sleep, tried on the real program: its own wall clock is moved with libfaketime (the
// program's and its pages' alone, never the machine's; the steady clock left alone), and a sleep
// is a SIGSTOP of its process group while that wall clock jumps on. Do-not-disturb ends at the
// wall-clock time it promised, in the native side, the page and the tray; a wake outside the work
// hours shows no card and the tooltip promises none, until a clock step brings the hours back.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startWempo, waitFor } = require('./lib/harness');
const { watchPopups } = require('./lib/popup_probe');
const { settingsFile, USUAL_FIELDS } = require('./lib/settings_file');

// The threaded variant: the plain one sometimes hands threaded programs the real time.
const FAKETIME = '/usr/lib/x86_64-linux-gnu/faketime/libfaketimeMT.so.1';

// The program's wall clock as an offset from the real one, in a file it reads at every look.
function fakeWallClock(folder) {
  const file = path.join(folder, 'faketime');
  let offsetSecs = 0;
  const write = () => fs.writeFileSync(file, `${offsetSecs >= 0 ? '+' : ''}${offsetSecs}\n`);
  return {
    env: {
      LD_PRELOAD: FAKETIME,
      FAKETIME_TIMESTAMP_FILE: file,
      FAKETIME_NO_CACHE: '1',
      FAKETIME_DONT_FAKE_MONOTONIC: '1',
      TZ: 'UTC',
    },
    // From now on the program's clock reads `ms` (Unix ms, whole seconds) and runs on from there.
    set(ms) {
      offsetSecs = Math.round((ms - Date.now()) / 1000);
      write();
    },
    jump(secs) {
      offsetSecs += secs;
      write();
    },
  };
}

// Only water, every 20 s, shown for 2 s; work hours 08:00 to 22:00 every day.
const SETTINGS = settingsFile({
  on: ['water'],
  intervals: { water: 20 },
  fields: {
    ...USUAL_FIELDS,
    popup_duration: 2,
    schedule_enabled: true,
    schedule_start: '08:00',
    schedule_end: '22:00',
    schedule_days: [true, true, true, true, true, true, true],
  },
});

const command = (app, name, args = {}) =>
  app.evaluate('main', `window.__WEMPO__.invoke_command(${JSON.stringify(name)}, ${JSON.stringify(args)})`);
const shown = (app, id) => app.evaluate('main', `getComputedStyle(document.getElementById('${id}')).display !== 'none'`);

test('a 10-hour sleep in do-not-disturb: it ends at its wall-clock time; the wake outside the hours shows no card',
     { timeout: 180000 }, async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-faketime-'));
  const clock = fakeWallClock(folder);
  const today = new Date();
  clock.set(Date.UTC(today.getUTCFullYear(), today.getUTCMonth(), today.getUTCDate(), 21, 30));
  let app = null;
  try {
    app = await startWempo({ tray: true, env: clock.env, files: { 'settings.json': SETTINGS } });
    const tray = app._watcher;
    await waitFor(async () => tray.items().length > 0 && (await tray.labels()).includes('Quit'),
                  { timeout: 20000, what: 'the tray icon and its English menu' });
    assert.equal(await app.evaluate('main', 'new Date().getUTCHours()'), 21, 'the page runs on the moved clock');

    await app.evaluate('main', "document.querySelector('.dnd-chip[data-min=\"30\"]').click(); true");
    await waitFor(async () => (await command(app, 'get_dnd_remaining')) > 1790, { what: 'do-not-disturb set' });
    await waitFor(() => shown(app, 'dnd-active'), { what: 'the do-not-disturb card' });
    await tray.click('Start Wempo');
    await waitFor(async () => (await tray.tooltip()) === 'Wempo \u2014 do not disturb', { what: 'the do-not-disturb tooltip' });
    const popups = await watchPopups(app);

    // The sleep: everything of the program stands still while its wall clock goes on 10 hours.
    process.kill(-app.proc.pid, 'SIGSTOP');
    clock.jump(10 * 3600);
    process.kill(-app.proc.pid, 'SIGCONT');
    const wokeAt = await app.evaluate('main', 'Date.now()');
    assert.equal(new Date(wokeAt).getUTCHours(), 7, 'woken at 07:30, before the work hours');

    assert.equal(await command(app, 'get_dnd_remaining'), 0, 'nothing left of 30 minutes');
    await waitFor(async () => (await shown(app, 'dnd-chips')) && !(await shown(app, 'dnd-active')),
                  { what: 'the chips again on the page' });
    // The tray refresher rewrites the tooltip every 20 s: no silence, and no card promised.
    await waitFor(async () => (await tray.tooltip()) === 'Wempo', { timeout: 30000, what: 'the plain tooltip' });

    // Held by the hours, the countdown starts afresh on every pass: still so longer than its
    // interval after the wake, and no card came meanwhile.
    await waitFor(async () => {
      const timers = await command(app, 'get_timers');
      return timers.water && timers.water[0] >= wokeAt + 21000;
    }, { timeout: 40000, interval: 250, what: 'the countdown still restarted 21 s after the wake' });
    assert.deepEqual(await popups.seen(), [], 'no card outside the work hours');

    // A clock step into the hours lets the countdown run: the first card one interval later.
    clock.jump(30 * 60);
    await waitFor(async () => (await popups.seen()).length > 0, { timeout: 40000, interval: 250, what: 'a card in the hours' });
    assert.equal((await popups.seen())[0].data.type, 'water');
  } finally {
    if (app) {
      try { process.kill(-app.proc.pid, 'SIGCONT'); } catch (_) { /* gone */ }
      await app.stop();
    }
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
