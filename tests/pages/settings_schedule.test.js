// The work-hours schedule: the rule reported as set_outside_active on the page's 30-s
// evaluation, the switch, the hour and minute steps, the day chips and the saved record.
const { at, setWallClock } = require('./lib/wall_clock');
const { callsOf, setVisibility } = require('./lib/settings_helpers');
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startPages, openSettings } = require('./lib/settings_page');

let env;
before(async () => {
  env = await startPages();
});
after(async () => {
  await env.stop();
});

const ALL_DAYS = [true, true, true, true, true, true, true];
const MONDAY_ONLY = [true, false, false, false, false, false, false];
const NO_DAYS = [false, false, false, false, false, false, false];

function saved(schedule) {
  return JSON.stringify({
    schedule_enabled: schedule.enabled,
    schedule_start: schedule.start,
    schedule_end: schedule.end,
    schedule_days: schedule.days,
  });
}

async function openWith(schedule) {
  const handle = await openSettings(env, {
    clock: true,
    storage: { wempo_onboarded: '1', wempo_lang: 'en' },
    replies: schedule ? { get_saved_settings: saved(schedule) } : {},
  });
  await handle.page.clock.runFor(50);
  await handle.page.click('#nav-settings');
  await handle.page.clock.runFor(400);
  return handle;
}

// The flag reported by the first 30-s evaluation after the wall clock is set to `ms`.
async function outsideAt(handle, ms) {
  await setWallClock(handle.page, ms);
  const before = (await callsOf(handle, 'set_outside_active')).length;
  await handle.page.clock.runFor(30000);
  const reports = await callsOf(handle, 'set_outside_active');
  assert.equal(reports.length, before + 1, 'one report per 30 s');
  return reports[reports.length - 1].args.active;
}

// 1970-01-05 was a Monday.
const MON = (h, m) => at(1970, 1, 5, h, m, 20);
const TUE = (h, m) => at(1970, 1, 6, h, m, 20);
const SUN = (h, m) => at(1970, 1, 11, h, m, 20);

const TABLE = [
  {
    label: '09:00-17:00, every day',
    schedule: { enabled: true, start: '09:00', end: '17:00', days: ALL_DAYS },
    cases: [[MON(8, 59), true], [MON(9, 0), false], [MON(16, 59), false], [MON(17, 0), true], [SUN(12, 0), false]],
  },
  {
    label: '22:00-06:00 over midnight, Monday only',
    schedule: { enabled: true, start: '22:00', end: '06:00', days: MONDAY_ONLY },
    cases: [[MON(23, 0), false], [MON(1, 0), false], [MON(12, 0), true], [TUE(1, 0), true], [TUE(23, 0), true]],
  },
  {
    label: 'start equal to end',
    schedule: { enabled: true, start: '09:00', end: '09:00', days: ALL_DAYS },
    cases: [[MON(8, 59), true], [MON(9, 0), true], [MON(12, 0), true], [MON(23, 59), true]],
  },
  {
    label: 'every day off',
    schedule: { enabled: true, start: '09:00', end: '17:00', days: NO_DAYS },
    cases: [[MON(12, 0), true], [SUN(12, 0), true]],
  },
  {
    label: 'switch off, whatever the window',
    schedule: { enabled: false, start: '09:00', end: '09:00', days: NO_DAYS },
    cases: [[MON(12, 0), false], [MON(3, 0), false]],
  },
];

test('the rule as reported on the 30-s evaluation, with the window hidden to the tray', async () => {
  for (const { label, schedule, cases } of TABLE) {
    const h = await openWith(schedule);
    try {
      await setVisibility(h.page, 'hidden');
      for (const [ms, outside] of cases) {
        assert.equal(await outsideAt(h, ms), outside, `${label}: ${new Date(ms).toString()}`);
      }
      assert.deepEqual(h.errors, []);
    } finally {
      await h.close();
    }
  }
});

test('start reports the default rule first, then the saved one, and shows the saved rows', async () => {
  const h = await openWith({ enabled: true, start: '08:30', end: '16:45', days: [true, true, true, true, true, false, false] });
  try {
    const reports = (await callsOf(h, 'set_outside_active')).map((c) => c.args.active);
    assert.equal(reports[0], false, 'the default schedule is off');
    assert.equal(reports.length, 2);
    const view = await h.page.evaluate(() => ({
      sw: document.getElementById('setting-schedule').className,
      times: ['sched-start-h', 'sched-start-m', 'sched-end-h', 'sched-end-m'].map((id) => document.getElementById(id).textContent),
      days: [...document.querySelectorAll('#sched-days .sched-day')].map((c) => [c.textContent, c.classList.contains('on')]),
    }));
    assert.match(view.sw, /\bon\b/);
    assert.doesNotMatch(view.sw, /\boff\b/);
    assert.deepEqual(view.times, ['08', '30', '16', '45']);
    assert.deepEqual(view.days, [['Mon', true], ['Tue', true], ['Wed', true], ['Thu', true], ['Fri', true], ['Sat', false], ['Sun', false]]);
    assert.equal(await callsOf(h, 'set_schedule').then((c) => c.length), 0, 'loading sends no schedule');
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('a saved record with six days or times that are not clock times keeps the defaults for those', async () => {
  const h = await openSettings(env, {
    clock: true,
    storage: { wempo_onboarded: '1', wempo_lang: 'en' },
    replies: { get_saved_settings: JSON.stringify({ schedule_enabled: true, schedule_start: 'soon', schedule_end: '', schedule_days: NO_DAYS.slice(1) }) },
  });
  try {
    await h.page.clock.runFor(50);
    const view = await h.page.evaluate(() => ({
      times: ['sched-start-h', 'sched-start-m', 'sched-end-h', 'sched-end-m'].map((id) => document.getElementById(id).textContent),
      on: [...document.querySelectorAll('#sched-days .sched-day.on')].length,
    }));
    assert.deepEqual(view.times, ['09', '00', '17', '00']);
    assert.equal(view.on, 7);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('the switch, time steps and day chips persist the schedule, then evaluate it', async () => {
  const h = await openWith(null);
  const { page } = h;
  try {
    await setWallClock(page, MON(12, 0));
    // Off: the time parts and day chips take no clicks and nothing is sent.
    await page.evaluate(() => {
      document.getElementById('sched-end-h').click();
      document.querySelector('#sched-days .sched-day').click();
    });
    assert.equal((await callsOf(h, 'set_schedule')).length, 0);
    assert.equal(await page.evaluate(() => document.getElementById('sched-end-h').textContent), '17');

    await page.click('#setting-schedule');
    await page.clock.runFor(10);
    let sent = await callsOf(h, 'set_schedule');
    assert.deepEqual(sent.map((c) => c.args), [{ enabled: true, start: '09:00', end: '17:00', days: ALL_DAYS }]);
    let names = await h.commandNames();
    assert.equal(names.lastIndexOf('set_outside_active') > names.lastIndexOf('set_schedule'), true, 'evaluated after the send');
    assert.equal((await callsOf(h, 'set_outside_active')).pop().args.active, false);
    const marks = await page.evaluate(() => ({
      sw: document.getElementById('setting-schedule').className,
      dimmed: [...document.querySelectorAll('#sec-schedule .disabled')].length,
    }));
    assert.match(marks.sw, /\bon\b/);
    assert.equal(marks.dimmed, 0, 'the rows are undimmed with the switch on');

    // Hours wrap without touching the minute; minutes wrap without touching the hour.
    for (let i = 0; i < 7; i++) await page.click('#sched-end-h');
    assert.equal(await page.evaluate(() => document.getElementById('sched-end-h').textContent), '00');
    for (let i = 0; i < 4; i++) await page.click('#sched-start-m');
    await page.clock.runFor(10);
    sent = await callsOf(h, 'set_schedule');
    assert.deepEqual(sent.slice(-5).map((c) => c.args.start), ['09:00', '09:15', '09:30', '09:45', '09:00']);
    assert.equal(sent[sent.length - 1].args.end, '00:00');
    // 09:00-00:00 is a window over midnight: inside until the end of the day.
    assert.equal((await callsOf(h, 'set_outside_active')).pop().args.active, false);
    await setWallClock(page, MON(23, 59));
    await page.click('#sched-days .sched-day:nth-child(2)');
    await page.clock.runFor(10);
    sent = await callsOf(h, 'set_schedule');
    assert.deepEqual(sent.pop().args.days, [true, false, true, true, true, true, true]);
    assert.equal((await callsOf(h, 'set_outside_active')).pop().args.active, false, 'Monday is still on');
    await page.click('#sched-days .sched-day:nth-child(1)');
    await page.clock.runFor(10);
    assert.equal((await callsOf(h, 'set_outside_active')).pop().args.active, true, 'Monday off');
    assert.equal(await page.evaluate(() => document.querySelector('#sched-days .sched-day').classList.contains('on')), false);

    // Switch off again: evaluated as inside, rows dimmed.
    await page.click('#setting-schedule');
    await page.clock.runFor(10);
    assert.equal((await callsOf(h, 'set_schedule')).pop().args.enabled, false);
    assert.equal((await callsOf(h, 'set_outside_active')).pop().args.active, false);
    assert.equal(await page.evaluate(() => document.getElementById('sched-days').classList.contains('disabled')), true);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('a stored minute off the quarter-hour grid steps by 15 from where it is; a rejected send still evaluates', async () => {
  const h = await openWith({ enabled: true, start: '09:10', end: '17:00', days: ALL_DAYS });
  try {
    await h.setReply('set_outside_active', { reject: 'no' });
    const before = (await callsOf(h, 'set_outside_active')).length;
    for (let i = 0; i < 4; i++) await h.page.click('#sched-start-m');
    await h.page.clock.runFor(10);
    assert.deepEqual((await callsOf(h, 'set_schedule')).map((c) => c.args.start), ['09:25', '09:40', '09:55', '09:10']);
    assert.equal((await callsOf(h, 'set_outside_active')).length, before + 4);
    // A refused send is evaluated too, and the stored schedule (evaluated again) is drawn.
    await h.setReply('set_schedule', { reject: 'no' });
    await h.page.click('#sched-start-m');
    await h.page.clock.runFor(10);
    assert.equal((await callsOf(h, 'set_schedule')).pop().args.start, '09:25');
    assert.equal((await callsOf(h, 'set_outside_active')).length, before + 6);
    assert.equal(await h.page.textContent('#sched-start-m'), '10');
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});
