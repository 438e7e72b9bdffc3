'use strict';
// The settings page's Today list, work-hours schedule and do-not-disturb card in the real
// program: one-time popups at their minute, the schedule pausing and resuming the reminder
// clock, and do-not-disturb followed both ways between the page and the tray.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startWempo, waitFor } = require('./lib/harness');
const { watchPopups } = require('./lib/popup_probe');
const { screenshot } = require('./lib/screenshot');
const { settingsFile, USUAL_FIELDS } = require('./lib/settings_file');

// English, and `water` every `waterSecs` seconds when given, else no interval reminder at all.
function settings({ waterSecs = 0, popupSecs = 2, snoozeMinutes = 5 } = {}) {
  return settingsFile({
    on: waterSecs > 0 ? ['water'] : [],
    intervals: waterSecs > 0 ? { water: waterSecs } : {},
    fields: { ...USUAL_FIELDS, popup_duration: popupSecs, snooze_duration: snoozeMinutes },
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const js = (v) => JSON.stringify(v);

// Before the page's own scripts: notes when the Today checker's interval is set, so that a
// test knows when its ticks come rather than working it out from the page's load times.
const NOTE_TODAY_CHECKER = `(() => {
  const setIntervalOfThePage = window.setInterval;
  window.setInterval = function (fn, ms, ...rest) {
    if (typeof fn === 'function' && fn.name === 'checkTodayReminders') window.__todayCheckerSetAt = Date.now();
    return setIntervalOfThePage.call(this, fn, ms, ...rest);
  };
})()`;

// Reloads the settings page and waits for the new document to have run its scripts.
async function reloadPage(app) {
  await app.evaluate('main', 'window.__oldDocument = true; setTimeout(() => location.reload(), 0); true');
  await waitFor(() => app.evaluate('main', "!window.__oldDocument && document.readyState === 'complete' && typeof renderTodayList === 'function' && getLang() === 'en'"),
                { timeout: 15000, what: 'the settings page reloaded' });
}

// The page as a returning English user sees it: onboarded (no tour), reloaded. Returns the
// list of exceptions the page throws from then on.
async function openPage(app) {
  const client = await app.cdp('main');
  const thrown = [];
  client.Runtime.exceptionThrown(({ exceptionDetails }) => thrown.push(exceptionDetails.exception
    ? exceptionDetails.exception.description : exceptionDetails.text));
  await client.Runtime.enable();
  await client.Page.enable();
  await client.Page.addScriptToEvaluateOnNewDocument({ source: NOTE_TODAY_CHECKER });
  await app.evaluate('main', `localStorage.setItem('wempo_onboarded', '1'); localStorage.setItem('wempo_lang', 'en'); true`);
  await reloadPage(app);
  return thrown;
}

async function startReminders(app) {
  await app.evaluate('main', "document.getElementById('start-btn').click(); true");
  await waitFor(() => app.evaluate('main', 'isActive === true'), { what: 'the page running' });
  await waitFor(() => app.evaluate('main', 'window.__WEMPO__.invoke_command("is_active", {})'), { what: 'reminders running' });
}

const visible = (app, id) => app.evaluate('main', `getComputedStyle(document.getElementById(${js(id)})).display !== 'none'`);
const popupMapped = async (app) => {
  const g = await app.windowGeometry('popup');
  return Boolean(g && g.mapped);
};

// Outcome counts of the statistics record for popup type `type`, over every day.
async function countsFor(app, type) {
  const text = await app.evaluate('main', 'window.__WEMPO__.invoke_command("get_tracking", {})');
  const record = typeof text === 'string' ? JSON.parse(text) : text;
  let n = 0;
  for (const day of Object.values(record.days || {})) {
    for (const kind of ['done', 'snoozed', 'skipped']) n += (day[kind] || {})[type] || 0;
  }
  return n;
}

// The Today checker ticks every 30 s from when its interval was set, so each minute has one
// or two ticks. The tick to wait for is the first of its minute, at least 3 s into it, with the
// tick before it at least 3 s before the minute (ticks come late, not early): 3 to 27 s into
// the minute, the one before 33 to 57 s into the minute before. That holds for every minute
// or for none, as the interval was set (`todayTicksFit`).
const todayTicksFit = (setAt) => setAt % 30000 >= 3000 && setAt % 30000 <= 27000;

// The first such tick at least a few seconds off that falls in a later minute than now:
// that minute as the page writes it, and when the tick comes.
async function nextTickMinute(app) {
  const started = await app.evaluate('main', 'window.__todayCheckerSetAt');
  assert.ok(todayTicksFit(started), `the Today checker was set ${started % 30000} ms into its half-minute`);
  const now = Date.now();
  for (let k = 1; ; k++) {
    const tick = started + k * 30000;
    const sec = new Date(tick).getSeconds() + (tick % 1000) / 1000;
    if (tick < now + 4000 || sec < 3 || sec > 27) continue;
    if (Math.floor(tick / 60000) === Math.floor(now / 60000)) continue;
    const time = await app.evaluate('main', `(() => { const d = new Date(${tick}); return String(d.getHours()).padStart(2, '0') + ':' + String(d.getMinutes()).padStart(2, '0'); })()`);
    return { time, tick };
  }
}

test('a Today item a minute ahead pops up once, uncounted; snoozed, it comes back after the snooze length',
     { timeout: 240000 }, async () => {
  const app = await startWempo({ files: { 'settings.json': settings({ popupSecs: 4, snoozeMinutes: 1 }) } });
  try {
    const thrown = await openPage(app);
    // A page whose checker was set where no tick is well inside its minute is loaded again,
    // 10 s into a half-minute, so that it sets its checker well inside the part that fits.
    for (let loads = 1; !todayTicksFit(await app.evaluate('main', 'window.__todayCheckerSetAt')); loads++) {
      assert.ok(loads < 4, 'the Today checker never set where its ticks fit');
      await sleep((40000 - (Date.now() % 30000)) % 30000);
      await reloadPage(app);
    }
    const popups = await watchPopups(app);
    await startReminders(app);
    const { time, tick } = await nextTickMinute(app);
    await app.evaluate('main', `addTodayReminder(${js(time)}, 'Call Sam'); true`);
    const once = async () => (await popups.seen()).filter((p) => p.data.type === 'once');

    await waitFor(async () => (await once()).length === 1, { timeout: tick - Date.now() + 10000, interval: 200, what: 'the Today popup' });
    const [first] = await once();
    assert.equal(first.data.title, 'Call Sam');
    assert.equal(first.data.subtitle, 'One-time reminder');
    assert.ok(Date.now() >= tick - 1500, 'not before its minute');
    const item = JSON.parse(await app.evaluate('main', "localStorage.getItem('tivolo_today')")).items[0];
    assert.deepEqual([item.time, item.fired], [time, true]);

    // Snooze it from the popup itself: it goes away and comes back one minute later.
    await waitFor(() => popupMapped(app), { what: 'the popup window shown' });
    const snoozedAt = Date.now();
    await app.evaluate('popup', "document.getElementById('snooze-btn').click(); true");
    await waitFor(async () => !(await popupMapped(app)), { what: 'the popup hidden after the snooze' });
    await waitFor(async () => (await once()).length === 2, { timeout: 90000, interval: 250, what: 'the snoozed popup again' });
    const back = (Date.now() - snoozedAt) / 1000;
    assert.ok(back >= 59 && back <= 70, `back after ${back} s`);
    const [, again] = await once();
    assert.deepEqual([again.data.title, again.data.subtitle], ['Call Sam', 'One-time reminder']);
    // This time it runs its full time: still nothing counted under "once".
    await waitFor(async () => !(await popupMapped(app)), { timeout: 20000, what: 'the popup run out' });
    assert.equal(await countsFor(app, 'once'), 0);
    // The checker asked once only: the item stays fired.
    assert.equal((await once()).length, 2);
    assert.deepEqual(thrown, [], 'the page threw nothing');
  } finally {
    await app.stop();
  }
});

// Clicks a schedule part `n` times.
async function bump(app, id, n) {
  await app.evaluate('main', `(() => { for (let i = 0; i < ${n}; i++) document.getElementById(${js(id)}).click(); return true; })()`);
}

test('a work-hours window that excludes now pauses the reminders; one that includes now resumes them',
     { timeout: 120000 }, async () => {
  const app = await startWempo({ files: { 'settings.json': settings({ waterSecs: 15 }) } });
  try {
    const thrown = await openPage(app);
    const popups = await watchPopups(app);
    await app.evaluate('main', "showCenter('settings'); true");
    // On, with today's day off: now is outside.
    const today = await app.evaluate('main', '(new Date().getDay() + 6) % 7');
    await app.evaluate('main', "document.getElementById('setting-schedule').click(); true");
    await app.evaluate('main', `document.querySelectorAll('#sched-days .sched-day')[${today}].click(); true`);
    await startReminders(app);
    const startedAt = Date.now();
    // The clock keeps restarting: the countdown published each second starts anew.
    for (let i = 0; i < 4; i++) {
      await sleep(5000);
      const timers = await app.evaluate('main', 'window.__WEMPO__.invoke_command("get_timers", {})');
      assert.ok(timers.water, 'the countdown is published');
      assert.equal(timers.water[1], 15000);
      assert.ok(Date.now() - timers.water[0] < 2500, `countdown restarted ${Date.now() - timers.water[0]} ms ago`);
    }
    assert.ok(Date.now() - startedAt > 19000);
    assert.deepEqual(await popups.seen(), [], 'no popup while outside the work hours');

    // A window from this hour to two hours on, and today on again: inside.
    const hour = new Date().getHours();
    await bump(app, 'sched-start-h', (hour - 9 + 24) % 24);
    await bump(app, 'sched-end-h', (hour + 2 - 17 + 24) % 24);
    assert.deepEqual(await popups.seen(), []);
    await app.evaluate('main', `document.querySelectorAll('#sched-days .sched-day')[${today}].click(); true`);
    const resumedAt = Date.now();
    await waitFor(async () => (await popups.seen()).length > 0, { timeout: 30000, interval: 200, what: 'a popup after resuming' });
    const after = (Date.now() - resumedAt) / 1000;
    assert.ok(after >= 13 && after <= 20, `first popup ${after} s after resuming`);
    assert.equal((await popups.seen())[0].data.type, 'water');

    const saved = JSON.parse(require('node:fs').readFileSync(require('node:path').join(app.dataDir, 'settings.json'), 'utf8'));
    const pad = (n) => String(n).padStart(2, '0');
    assert.deepEqual([saved.schedule_enabled, saved.schedule_start, saved.schedule_end, saved.schedule_days],
                     [true, `${pad(hour)}:00`, `${pad((hour + 2) % 24)}:00`, [true, true, true, true, true, true, true]]);

    await app.evaluate('main', "document.getElementById('sched-days').scrollIntoView(); true");
    await screenshot(app, 'settings-schedule');
    assert.deepEqual(thrown, [], 'the page threw nothing');
  } finally {
    await app.stop();
  }
});

async function trayReady(app) {
  const tray = app._watcher;
  await waitFor(async () => tray.items().length > 0 && (await tray.labels()).includes('Quit'),
                { timeout: 20000, what: 'the tray icon and its English menu' });
  return tray;
}

test('do-not-disturb set on the page shows in the tray tooltip; set from the tray it shows the card',
     { timeout: 120000 }, async () => {
  const app = await startWempo({ tray: true, files: { 'settings.json': settings({ waterSecs: 600 }) } });
  try {
    // The page reports its own language at start: English once it is reloaded as an English user's.
    const thrown = await openPage(app);
    const tray = await trayReady(app);
    await startReminders(app);
    const DND = 'Wempo \u2014 do not disturb';
    const PAUSED = 'Wempo \u2014 paused';
    await waitFor(async () => (await tray.tooltip()) !== PAUSED, { what: 'the running tooltip' });

    await app.evaluate('main', "document.querySelector('.dnd-chip[data-min=\"30\"]').click(); true");
    await waitFor(async () => (await tray.tooltip()) === DND, { what: 'the do-not-disturb tooltip' });
    await waitFor(() => visible(app, 'dnd-active'), { what: 'the card' });
    assert.equal(await app.evaluate('main', "document.getElementById('dnd-status-text').textContent"), '30 min left');
    await app.evaluate('main', "document.getElementById('dnd-off').click(); true");
    await waitFor(async () => ![DND, PAUSED].includes(await tray.tooltip()), { what: 'the tooltip without do-not-disturb' });
    await waitFor(async () => (await visible(app, 'dnd-chips')) && !(await visible(app, 'dnd-active')), { what: 'the chips again' });

    await tray.click('60 min');
    await waitFor(async () => (await visible(app, 'dnd-active')) && !(await visible(app, 'dnd-chips')), { what: 'the card from the tray' });
    // The native side counts whole seconds down from 3600: 59:59 left shows as 60 minutes.
    assert.equal(await app.evaluate('main', "document.getElementById('dnd-status-text').textContent"), '60 min left');

    // The right column with Today cards, a suggestion and the do-not-disturb card.
    await app.evaluate('main', `(() => {
      addTodayReminder('12:30', t('preset.lunch'), false, 'lunch');
      addTodayReminder('09:30', 'Call the dentist');
      addTodayReminder('15:00', 'Stretch', true);
      return true;
    })()`);
    await screenshot(app, 'settings-right-column', { settle: 700 });

    await tray.click('Off');
    await waitFor(async () => (await visible(app, 'dnd-chips')) && !(await visible(app, 'dnd-active')), { what: 'the chips from the tray' });
    assert.deepEqual(thrown, [], 'the page threw nothing');
  } finally {
    await app.stop();
  }
});
