// The settings page from the keyboard alone: every kind of control is reached with Tab in
// reading order (a group of controls, such as the pool, is one Tab stop with the arrows inside)
// and changes with Enter, Space and (where it steps) the arrows, each change going out through
// its command; the focus after each redraw; nothing hidden in the Tab order; Tab never leaves
// the page.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { settingsPages, settle, callsOf, clearCalls } = require('./lib/settings_helpers');
const { focused, tabTo, goTo, arrowTo, tabWalk } = require('./lib/keyboard');

const ctx = settingsPages();

// Saved settings with water and the eyes on, and the switches the dependent rows hang on.
const saved = (extra = {}) => JSON.stringify({
  reminder_enabled: { water: true, ogen: true },
  reminder_intervals: { water: 1800, ogen: 1200 },
  ...extra,
});
const ALL_ON = { sound_enabled: true, idle_pause: true, schedule_enabled: true };

async function open(t, { replies = {}, view = 'home', ...opts } = {}) {
  const s = await ctx.open({ replies, ...opts });
  t.after(() => s.close());
  if (view !== 'home') {
    // Reached by keyboard: the sidebar's button of the view.
    await tabTo(s.page, `#nav-${view}`);
    await s.page.keyboard.press('Enter');
    await settle(s.page);
  }
  await clearCalls(s);
  return s;
}

const lastArgs = async (s, name) => {
  const calls = await callsOf(s, name);
  return calls.length ? calls[calls.length - 1].args : undefined;
};

const STICKERS = ['water', 'ogen', 'houding', 'lopen', 'adem', 'knipperen', 'polsen', 'nek', 'kaak', 'snacken', 'helderheid'];

// Each view's walk: the stops it must hold (in this order among the others) and those it must not.
// A group's stop is its first control until another one of it had the focus.
const WALKS = [
  { what: 'home, nothing saved', view: 'home', saved: '',
    has: ['#nav-home', '#nav-settings', '#nav-progress', 'water.sticker-name', '#add-custom-btn', '#start-btn', 'water.r-int',
      'lunch.tc-add', '#today-add-btn', 'min30.dnd-chip'],
    not: [...STICKERS.slice(1).map((k) => `${k}.sticker-name`), 'water.sticker-info', 'ogen.r-int', 'water.r-x',
      'lunch.tc-dismiss', 'home.tc-add', 'min60.dnd-chip', 'min120.dnd-chip',
      '#custom-title', '#today-text', '#update-btn', '#update-close', '#dnd-off', '#setting-duration', '#stats-back'] },
  { what: 'home with two active rows', view: 'home', saved: saved(),
    has: ['water.r-int'], not: ['water.r-x', 'ogen.r-int', 'ogen.r-x', 'water.r-snooze'] },
  { what: 'settings with the dependent rows on', view: 'settings', saved: saved(ALL_ON),
    has: ['#setting-duration', '#setting-position', '#setting-size', '#setting-snooze', '#setting-sound', '#setting-volume',
      '#test-popup-btn', '#setting-autostart', '#setting-idle', '#setting-idle-min', '#setting-fullscreen', '#setting-schedule',
      '#sched-start-h', '#sched-start-m', '#sched-end-h', '#sched-end-m', 'day0.sched-day',
      '#setting-darkmode', '#setting-language', '#show-onboarding', '#check-update'],
    not: ['#start-btn', '#stats-back', 'day1.sched-day', 'day6.sched-day'] },
  { what: 'settings with the dependent rows off', view: 'settings', saved: saved(),
    has: ['#setting-sound', '#setting-idle', '#setting-schedule', '#setting-language'],
    not: ['#setting-volume', '#setting-idle-min', '#sched-start-h', '#sched-end-m', 'day0.sched-day'] },
  { what: 'progress', view: 'progress', saved: '', has: ['#stats-back'], not: ['#start-btn', '#setting-duration'] },
];

test('Tab reaches every control of each view in reading order, and nothing hidden', async (t) => {
  for (const w of WALKS) {
    await t.test(w.what, async (t) => {
      const s = await open(t, { view: w.view, replies: { get_saved_settings: w.saved } });
      const walk = await tabWalk(s.page);
      assert.deepEqual(walk.hidden, [], 'stops that cannot be seen');
      assert.ok(walk.inOrder, `the walk follows the document: ${walk.names.join(' ')}`);
      const at = w.has.map((n) => walk.names.indexOf(n));
      assert.deepEqual(w.has.filter((n, i) => at[i] < 0), [], `missing from ${walk.names.join(' ')}`);
      assert.deepEqual(at, [...at].sort((a, b) => a - b), 'in reading order');
      assert.deepEqual(w.not.filter((n) => walk.names.includes(n)), [], 'hidden or other-view controls');
    });
  }
});

// One key on one control: where the focus is taken by Tab, the key, and what goes out.
// `sent` is [command, args] of the last such call (or a check of local storage for Today).
const KEYS = [
  { what: 'a pool sticker, Enter', target: '#pool-grid [data-key="houding"] .sticker-name', key: 'Enter',
    sent: ['toggle_reminder', { name: 'houding', enabled: true }] },
  { what: 'a pool sticker, Space', target: '#pool-grid [data-key="lopen"] .sticker-name', key: ' ',
    sent: ['toggle_reminder', { name: 'lopen', enabled: true }] },
  { what: 'an interval chip, Enter', target: '#active-list [data-key="water"] .r-int', key: 'Enter',
    sent: ['set_interval', { name: 'water', interval: 2700 }], text: 'Every 45 min' },
  { what: 'an interval chip, Space', target: '#active-list [data-key="ogen"] .r-int', key: ' ',
    sent: ['set_interval', { name: 'ogen', interval: 1500 }], text: 'Every 25 min' },
  { what: 'an interval chip, ArrowDown steps back', target: '#active-list [data-key="water"] .r-int', key: 'ArrowDown',
    sent: ['set_interval', { name: 'water', interval: 1500 }], text: 'Every 25 min' },
  { what: 'the pool sticker of an active reminder, Space turns it off', target: '#pool-grid [data-key="ogen"] .sticker-name',
    key: ' ', run: 400, sent: ['toggle_reminder', { name: 'ogen', enabled: false }] },
  { what: 'a removal cross, Enter', target: '#active-list [data-key="ogen"] .r-x', key: 'Enter', run: 400,
    sent: ['toggle_reminder', { name: 'ogen', enabled: false }] },
  { what: 'the duration chip, Enter', view: 'settings', target: '#setting-duration', key: 'Enter',
    sent: ['set_popup_duration', { secs: 8 }], text: '8 sec' },
  { what: 'the duration chip, Space', view: 'settings', target: '#setting-duration', key: ' ',
    sent: ['set_popup_duration', { secs: 8 }], text: '8 sec' },
  { what: 'the duration chip, ArrowRight', view: 'settings', target: '#setting-duration', key: 'ArrowRight',
    sent: ['set_popup_duration', { secs: 8 }], text: '8 sec' },
  { what: 'the duration chip, ArrowLeft', view: 'settings', target: '#setting-duration', key: 'ArrowLeft',
    sent: ['set_popup_duration', { secs: 3 }], text: '3 sec' },
  { what: 'the position chip, ArrowDown', view: 'settings', target: '#setting-position', key: 'ArrowDown',
    sent: ['set_popup_position', { position: 'bottom-left' }], text: 'Bottom left' },
  { what: 'the size chip, Space', view: 'settings', target: '#setting-size', key: ' ',
    sent: ['set_popup_size', { size: 'large' }], text: 'Large' },
  { what: 'the snooze chip, ArrowUp', view: 'settings', target: '#setting-snooze', key: 'ArrowUp',
    sent: ['set_snooze_duration', { minutes: 10 }], text: '10 min' },
  { what: 'the volume chip, Enter', view: 'settings', target: '#setting-volume', key: 'Enter',
    sent: ['set_sound_volume', { volume: 1 }], text: 'Loud' },
  { what: 'the away-after chip, ArrowLeft', view: 'settings', target: '#setting-idle-min', key: 'ArrowLeft',
    sent: ['set_idle_minutes', { minutes: 3 }], text: '3 min' },
  { what: 'the language chip, Space', view: 'settings', target: '#setting-language', key: ' ',
    sent: ['set_language', { lang: 'es' }], text: 'Español' },
  { what: 'the language chip, ArrowLeft', view: 'settings', target: '#setting-language', key: 'ArrowLeft',
    sent: ['set_language', { lang: 'nl' }], text: 'Nederlands' },
  { what: 'a switch, Space', view: 'settings', target: '#setting-fullscreen', key: ' ',
    sent: ['set_fullscreen_pause', { enabled: true }] },
  { what: 'a switch, Enter', view: 'settings', target: '#setting-sound', key: 'Enter',
    sent: ['set_sound', { enabled: false }] },
  { what: 'a work-hours hour, Enter', view: 'settings', target: '#sched-start-h', key: 'Enter',
    sent: ['set_schedule', { enabled: true, start: '10:00', end: '17:00', days: [true, true, true, true, true, true, true] }],
    text: '10' },
  { what: 'a work-hours minute, Space', view: 'settings', target: '#sched-end-m', key: ' ',
    sent: ['set_schedule', { enabled: true, start: '09:00', end: '17:15', days: [true, true, true, true, true, true, true] }],
    text: '15' },
  { what: 'a work-hours hour, ArrowDown', view: 'settings', target: '#sched-end-h', key: 'ArrowDown',
    sent: ['set_schedule', { enabled: true, start: '09:00', end: '16:00', days: [true, true, true, true, true, true, true] }],
    text: '16' },
  { what: 'a day chip, Space', view: 'settings', target: '#sched-days [data-day="6"]', key: ' ',
    sent: ['set_schedule', { enabled: true, start: '09:00', end: '17:00', days: [true, true, true, true, true, true, false] }] },
  { what: 'the schedule switch, Enter', view: 'settings', target: '#setting-schedule', key: 'Enter',
    sent: ['set_schedule', { enabled: false, start: '09:00', end: '17:00', days: [true, true, true, true, true, true, true] }] },
  { what: 'a do-not-disturb chip, Enter', target: '#dnd-chips [data-min="60"]', key: 'Enter', run: 300,
    sent: ['set_dnd', { minutes: 60 }], focus: '#dnd-off' },
];

test('each kind of control changes with Enter, Space and its arrows, and sends the change', async (t) => {
  for (const c of KEYS) {
    await t.test(c.what, async (t) => {
      const s = await open(t, { view: c.view || 'home', replies: { get_saved_settings: saved(ALL_ON) } });
      await goTo(s.page, c.target);
      await s.page.keyboard.press(c.key === ' ' ? 'Space' : c.key);
      if (c.run) await s.page.clock.runFor(c.run);
      await settle(s.page);
      assert.deepEqual(await lastArgs(s, c.sent[0]), c.sent[1]);
      if (c.text) assert.equal((await s.page.textContent(c.target)).trim(), c.text);
      if (c.focus) assert.equal(await focused(s.page), c.focus);
      assert.deepEqual(s.errors, []);
    });
  }
});

test('the custom reminder form: opened, its interval stepped and saved, all by keys', async (t) => {
  const s = await open(t);
  await tabTo(s.page, '#add-custom-btn');
  await s.page.keyboard.press('Enter');
  assert.equal(await focused(s.page), '#custom-title');
  await s.page.keyboard.type('Stretch fingers');
  await tabTo(s.page, '#custom-interval');
  await s.page.keyboard.press('Enter');
  await s.page.keyboard.press('ArrowRight');
  await s.page.keyboard.press('ArrowLeft');
  await s.page.keyboard.press('Space');
  assert.equal(await s.page.textContent('#custom-interval'), 'Every 60 min');
  await tabTo(s.page, '#custom-save');
  await s.page.keyboard.press('Enter');
  await settle(s.page);
  const sent = await lastArgs(s, 'add_custom_reminder');
  assert.equal(sent.title, 'Stretch fingers');
  assert.equal(sent.interval, 3600);
  // The folded form hands the focus back to the button that opened it.
  assert.equal(await focused(s.page), '#add-custom-btn');
});

test('the Today form and a Today card: the time parts step with keys and the item is kept', async (t) => {
  const s = await open(t);
  const stored = () => s.page.evaluate(() => JSON.parse(localStorage.getItem('tivolo_today') || '{"items":[]}'));
  await tabTo(s.page, '#today-add-btn');
  await s.page.keyboard.press('Space');
  assert.equal(await focused(s.page), '#today-text');
  await s.page.keyboard.type('Call the dentist');
  const before = await s.page.evaluate(() => [document.getElementById('pick-hour').textContent,
    document.getElementById('pick-min').textContent].map(Number));
  await tabTo(s.page, '#pick-hour');
  await s.page.keyboard.press('Space');
  await s.page.keyboard.press('ArrowUp');
  await tabTo(s.page, '#pick-min');
  await s.page.keyboard.press('ArrowDown');
  const hour = (before[0] + 2) % 24;
  const minute = (before[1] + 55) % 60;
  const time = `${String(hour).padStart(2, '0')}:${String(minute).padStart(2, '0')}`;
  await tabTo(s.page, '#today-save');
  await s.page.keyboard.press('Enter');
  await settle(s.page);
  const items = JSON.stringify(await stored());
  assert.match(items, new RegExp(`"time":"${time}"[^}]*"text":"Call the dentist"|"text":"Call the dentist"[^}]*"time":"${time}"`));
  assert.equal(await focused(s.page), '#today-add-btn');

  // The card's own hour: Space forward, ArrowDown back twice.
  const card = await s.page.evaluate(() => [...document.querySelectorAll('#today-list .today-card')]
    .find((c) => c.textContent.includes('Call the dentist')).dataset.id);
  await goTo(s.page, `#today-list [data-id="${card}"] .tt-h`, { shift: true });
  await s.page.keyboard.press('Space');
  await s.page.keyboard.press('ArrowDown');
  await s.page.keyboard.press('ArrowDown');
  const back = `${String((hour + 23) % 24).padStart(2, '0')}:${String(minute).padStart(2, '0')}`;
  assert.match(JSON.stringify(await stored()), new RegExp(`"time":"${back}"`));
  assert.deepEqual(s.errors, []);
});

test('an info button opens its card with the focus in it; Enter activates and the focus goes back', async (t) => {
  const s = await open(t);
  await goTo(s.page, '#pool-grid [data-key="nek"] .sticker-info');
  await s.page.keyboard.press('Enter');
  assert.equal(await focused(s.page), '#info-activate');
  await s.page.keyboard.press('Enter');
  await settle(s.page);
  assert.deepEqual(await lastArgs(s, 'toggle_reminder'), { name: 'nek', enabled: true });
  assert.equal(await focused(s.page), 'nek.sticker-info');
});

test('a snooze mark is ended by keys', async (t) => {
  const s = await open(t, { replies: { get_saved_settings: saved(), get_snoozed_reminders: ['ogen'] } });
  await s.page.waitForFunction(() => document.querySelector('#active-list [data-key="ogen"] .r-snooze').style.display === '');
  await s.setReply('get_snoozed_reminders', []);
  await goTo(s.page, '#active-list [data-key="ogen"] .r-snooze');
  await s.page.keyboard.press('Enter');
  await settle(s.page);
  assert.deepEqual(await lastArgs(s, 'unsnooze_reminder'), { name: 'ogen' });
  assert.equal(await focused(s.page), 'ogen.r-int');
});

// A redraw after a key: where the focus must be after it, and that it is the new element.
const REDRAWS = [
  { what: 'a sticker drawn again as active keeps the focus', target: '#pool-grid [data-key="nek"] .sticker-name',
    key: 'Enter', after: 'nek.sticker-name', redrawn: true },
  { what: 'the last row removed hands the focus to its sticker', saved: JSON.stringify({ reminder_enabled: { kaak: true } }),
    target: '#active-list [data-key="kaak"] .r-x', key: 'Enter', run: 400, after: 'kaak.sticker-name' },
  { what: 'a row removed hands the focus to the row in its place', saved: saved(),
    target: '#active-list [data-key="water"] .r-x', key: 'Space', run: 400, after: 'ogen.r-x' },
  { what: 'a suggestion added: the card in its place takes the focus', target: '#today-list [data-preset="lunch"] .tc-add',
    key: 'Enter', afterMatch: /\.tt-h$|\.tt-part$/ },
  { what: 'a suggestion hidden: the next one takes the focus', target: '#today-list [data-preset="lunch"] .tc-dismiss',
    key: 'Enter', run: 400, after: 'home.tc-dismiss' },
  { what: 'the language drawn again keeps the focus on its chip', view: 'settings', target: '#setting-language',
    key: 'Enter', after: '#setting-language' },
  { what: 'the back button of the progress view hands the focus to the home button', view: 'progress',
    target: '#stats-back', key: 'Enter', after: '#nav-home' },
];

test('after each redraw the focus is on the same control or the one in its place', async (t) => {
  for (const c of REDRAWS) {
    await t.test(c.what, async (t) => {
      const s = await open(t, { view: c.view || 'home', replies: { get_saved_settings: c.saved || '' } });
      await goTo(s.page, c.target);
      await s.page.evaluate(() => { document.activeElement.__before = true; });
      await s.page.keyboard.press(c.key === 'Space' ? 'Space' : c.key);
      if (c.run) await s.page.clock.runFor(c.run);
      await settle(s.page);
      const now = await focused(s.page);
      if (c.afterMatch) assert.match(now, c.afterMatch);
      else assert.equal(now, c.after);
      if (c.redrawn) assert.equal(await s.page.evaluate(() => !!document.activeElement.__before), false, 'a new element');
    });
  }
});

test('a Today card redrawn by its repeat button keeps the focus on that button', async (t) => {
  const s = await open(t);
  await goTo(s.page, '#today-list [data-preset="home"] .tc-add');
  await s.page.keyboard.press('Enter');
  await settle(s.page);
  await goTo(s.page, '#today-list .today-card:nth-child(2) .tc-repeat');
  const id = await s.page.evaluate(() => document.activeElement.closest('.today-card').dataset.id);
  await s.page.keyboard.press('Space');
  await settle(s.page);
  assert.equal(await focused(s.page), `${id}.tc-repeat`);
  assert.equal(await s.page.evaluate(() => document.activeElement.classList.contains('on')), true);
});

test('the update bar is out of reach until it offers an update, and back out when dismissed', async (t) => {
  const OFFER = { version: '1.2.0', notes: 'Fixes', date: '2026-12-01T00:00:00Z' };
  const s = await open(t, { replies: { 'updater:check': OFFER } });
  let walk = await tabWalk(s.page);
  assert.ok(!walk.names.includes('#update-btn'));
  await s.page.clock.runFor(10000);
  await s.page.waitForFunction(() => document.getElementById('update-bar').classList.contains('show'));
  walk = await tabWalk(s.page);
  assert.deepEqual(walk.hidden, []);
  assert.ok(walk.names.includes('#update-btn') && walk.names.includes('#update-close'), walk.names.join(' '));
  await tabTo(s.page, '#update-close');
  await s.page.keyboard.press('Enter');
  assert.equal(await focused(s.page), '#nav-home');
  walk = await tabWalk(s.page);
  assert.ok(!walk.names.includes('#update-btn'));
});

test('a folded form is out of the Tab order at once, while it still folds', async (t) => {
  const s = await open(t);
  await tabTo(s.page, '#add-custom-btn');
  await s.page.keyboard.press('Enter');
  await s.page.keyboard.press('Escape');
  assert.equal(await focused(s.page), '#add-custom-btn');
  // The clock stands still: the fold has not ended.
  const walk = await tabWalk(s.page);
  assert.deepEqual(walk.names.filter((n) => /custom-(title|sub|interval|cancel|save)/.test(n)), []);
});

test('while the tour is open the page behind takes no focus; closed, the focus goes back', async (t) => {
  const s = await open(t);
  await tabTo(s.page, '#start-btn');
  await s.page.evaluate(() => startTour());
  assert.equal(await s.page.evaluate(() => ['sidebar', 'pool-panel', 'home-view', 'right-panel']
    .every((id) => document.getElementById(id).inert)), true);
  for (let i = 0; i < 6; i++) {
    await s.page.keyboard.press('Tab');
    assert.match(await focused(s.page), /^#tour-(skip|back|next)$/);
  }
  await s.page.keyboard.press('Escape');
  assert.equal(await focused(s.page), '#start-btn');
  assert.equal(await s.page.evaluate(() => document.getElementById('home-view').inert), false);

  // Opened from the settings view, which the tour's end leaves: the home button gets it.
  await tabTo(s.page, '#nav-settings', { shift: true });
  await s.page.keyboard.press('Enter');
  await tabTo(s.page, '#show-onboarding');
  await s.page.keyboard.press('Enter');
  await s.page.keyboard.press('Escape');
  assert.equal(await focused(s.page), '#nav-home');
});

// Each group is one Tab stop: Tab reaches only its stop, the arrows every control of it in order,
// Home and End its ends; Tab leaves it, and Shift+Tab back comes to the control last focused.
const GROUPS = [
  { what: 'the pool', group: '#pool-grid', walk: 'ArrowRight',
    order: ['water.sticker-name', 'water.sticker-info', 'ogen.sticker-name', 'ogen.sticker-info', 'houding.sticker-name'],
    down: ['water.sticker-info', 'ogen.sticker-info'], last: 'helderheid.sticker-info' },
  { what: 'the active list', group: '#active-list', walk: 'ArrowRight',
    order: ['water.r-int', 'water.r-x', 'ogen.r-int', 'ogen.r-x'], down: ['water.r-x', 'ogen.r-x'], last: 'ogen.r-x' },
  { what: 'the Today list', group: '#today-list', walk: 'ArrowRight',
    order: ['lunch.tc-add', 'lunch.tc-dismiss', 'home.tc-add', 'home.tc-dismiss'],
    down: ['lunch.tc-dismiss', 'home.tc-dismiss'], last: 'home.tc-dismiss' },
  { what: 'the day chips', group: '#sched-days', view: 'settings', walk: 'ArrowRight',
    order: ['day0.sched-day', 'day1.sched-day', 'day2.sched-day'], last: 'day6.sched-day' },
  { what: 'the do-not-disturb chips', group: '#dnd-chips', walk: 'ArrowDown',
    order: ['min30.dnd-chip', 'min60.dnd-chip', 'min120.dnd-chip', 'min30.dnd-chip'], last: 'min120.dnd-chip' },
];

test('a group of controls is one Tab stop with the arrows inside', async (t) => {
  for (const g of GROUPS) {
    await t.test(g.what, async (t) => {
      const s = await open(t, { view: g.view || 'home', replies: { get_saved_settings: saved(ALL_ON) } });
      await tabTo(s.page, `${g.group} [tabindex="0"]`);
      assert.equal(await s.page.evaluate((sel) => document.querySelectorAll(`${sel} [tabindex="0"]`).length, g.group), 1,
                   'one stop');
      const seen = [await focused(s.page)];
      for (let i = 1; i < g.order.length; i++) {
        await s.page.keyboard.press(g.walk);
        seen.push(await focused(s.page));
      }
      assert.deepEqual(seen, g.order);
      if (g.down) {
        // Rows: down goes to the same control of the next row.
        await s.page.keyboard.press('Home');
        await s.page.keyboard.press('ArrowRight');
        assert.equal(await focused(s.page), g.down[0]);
        await s.page.keyboard.press('ArrowDown');
        assert.equal(await focused(s.page), g.down[1]);
        await s.page.keyboard.press('ArrowUp');
        assert.equal(await focused(s.page), g.down[0]);
      }
      await s.page.keyboard.press('End');
      assert.equal(await focused(s.page), g.last);
      await s.page.keyboard.press('Tab');
      assert.equal(await s.page.evaluate((sel) => document.querySelector(sel).contains(document.activeElement), g.group),
                   false, 'Tab leaves the group');
      await s.page.keyboard.press('Shift+Tab');
      assert.equal(await focused(s.page), g.last, 'back to the control last focused');
      assert.deepEqual(s.errors, []);
    });
  }
});

test('few Tabs lead from the sidebar to the first setting and to the Today list\'s add button', async (t) => {
  const s = await open(t);
  await tabTo(s.page, '#nav-settings');
  await s.page.keyboard.press('Enter');
  assert.ok(await tabTo(s.page, '#setting-duration', { max: 6 }) <= 6);
  await tabTo(s.page, '#nav-home', { shift: true });
  await s.page.keyboard.press('Enter');
  assert.ok(await tabTo(s.page, '#today-add-btn', { max: 10 }) <= 10);
});

test('Tab never leaves the page: the cycle wraps both ways, also from nothing focused', async (t) => {
  for (const view of ['home', 'settings', 'progress']) {
    await t.test(view, async (t) => {
      const s = await open(t, { view, replies: { get_saved_settings: saved() } });
      const stops = (await tabWalk(s.page)).names;
      await tabTo(s.page, '#nav-home');
      await s.page.keyboard.press('Shift+Tab');
      assert.equal(await focused(s.page), stops[stops.length - 1], 'Shift+Tab from the first stop');
      await s.page.keyboard.press('Tab');
      assert.equal(await focused(s.page), '#nav-home', 'Tab from the last stop');
      await s.page.evaluate(() => document.activeElement.blur());
      await s.page.keyboard.press('Tab');
      assert.equal(await focused(s.page), '#nav-home', 'Tab from nothing');
    });
  }
});

// The spin button keys: [control, key, the text it then shows, what went out].
const SPIN_KEYS = [
  { what: 'End', view: 'settings', target: '#setting-duration', keys: ['End'], text: '10 sec', sent: ['set_popup_duration', { secs: 10 }] },
  { what: 'Home', view: 'settings', target: '#setting-snooze', keys: ['Home'], text: '2 min', sent: ['set_snooze_duration', { minutes: 2 }] },
  { what: 'digits of an option', view: 'settings', target: '#setting-duration', keys: ['1', '0'], text: '10 sec',
    sent: ['set_popup_duration', { secs: 10 }] },
  { what: 'Page Up', view: 'settings', target: '#setting-idle-min', keys: ['PageUp'], text: '15 min',
    sent: ['set_idle_minutes', { minutes: 15 }] },
  { what: 'digits of an hour', view: 'settings', target: '#sched-start-h', keys: ['0', '7'], text: '07',
    sent: ['set_schedule', { enabled: true, start: '07:00', end: '17:00', days: [true, true, true, true, true, true, true] }] },
  { what: 'a digit that cannot start two, then one that can', view: 'settings', target: '#sched-end-h', keys: ['5', '2', '1'],
    text: '21', sent: ['set_schedule', { enabled: true, start: '09:00', end: '21:00', days: [true, true, true, true, true, true, true] }] },
  { what: 'End of a minute', view: 'settings', target: '#sched-end-m', keys: ['End'], text: '59',
    sent: ['set_schedule', { enabled: true, start: '09:00', end: '17:59', days: [true, true, true, true, true, true, true] }] },
  { what: 'Page Down of an hour', view: 'settings', target: '#sched-start-h', keys: ['PageDown'], text: '03',
    sent: ['set_schedule', { enabled: true, start: '03:00', end: '17:00', days: [true, true, true, true, true, true, true] }] },
];

test('spin buttons answer Home, End, Page Up, Page Down and typed digits', async (t) => {
  for (const c of SPIN_KEYS) {
    await t.test(c.what, async (t) => {
      const s = await open(t, { view: c.view, replies: { get_saved_settings: saved(ALL_ON) } });
      await goTo(s.page, c.target);
      const scrolled = await s.page.evaluate(() => document.getElementById('settings-view').scrollTop);
      for (const k of c.keys) await s.page.keyboard.press(k);
      await settle(s.page);
      assert.equal((await s.page.textContent(c.target)).trim(), c.text);
      assert.deepEqual(await lastArgs(s, c.sent[0]), c.sent[1]);
      assert.equal(await s.page.evaluate(() => document.getElementById('settings-view').scrollTop), scrolled,
                   'the column does not scroll');
      assert.equal(await focused(s.page), c.target);
    });
  }
});

test('the time parts of a Today card and of the form take digits and Home; Enter on the form\'s minute saves it', async (t) => {
  const s = await open(t);
  const stored = () => s.page.evaluate(() => JSON.parse(localStorage.getItem('tivolo_today') || '{"items":[]}').items);
  await tabTo(s.page, '#today-add-btn');
  await s.page.keyboard.press('Enter');
  await s.page.keyboard.type('Water the plants');
  await tabTo(s.page, '#pick-hour');
  await s.page.keyboard.press('1');
  await s.page.keyboard.press('4');
  await tabTo(s.page, '#pick-min');
  await s.page.keyboard.press('Home');
  await s.page.keyboard.press('ArrowUp');
  await s.page.keyboard.press('Enter');
  const items = await stored();
  assert.deepEqual(items.map((it) => [it.text, it.time]), [['Water the plants', '14:05']]);
  assert.equal(await focused(s.page), '#today-add-btn');
  await goTo(s.page, `#today-list [data-id="${items[0].id}"] .tt-m`);
  await s.page.keyboard.press('4');
  await s.page.keyboard.press('2');
  assert.equal((await stored())[0].time, '14:42');
  await s.page.keyboard.press('End');
  assert.equal((await stored())[0].time, '14:59');
});

test('a Today card drawn again with the focus on its minute keeps it on the minute', async (t) => {
  const s = await open(t);
  await goTo(s.page, '#today-list [data-preset="lunch"] .tc-add');
  await s.page.keyboard.press('Enter');
  await settle(s.page);
  const id = await s.page.evaluate(() => todayReminders[0].id);
  await goTo(s.page, `#today-list [data-id="${id}"] .tt-m`);
  // The list is drawn again, as when an item fires.
  await s.page.evaluate(() => renderTodayList());
  assert.equal(await focused(s.page), `${id}.tt-part`);
  assert.equal(await s.page.evaluate(() => document.activeElement.classList.contains('tt-m')), true);
  await s.page.keyboard.press('ArrowUp');
  assert.equal(await s.page.evaluate(() => todayReminders[0].time), '12:35');
});

// A control whose value or state changes while it has the keyboard's focus is put back as a new
// node and focused again, so that a screen reader reads it again; a click leaves it in place.
async function watchRemounts(page, selector) {
  await page.evaluate((sel) => {
    window.__remounts = 0;
    const el = document.querySelector(sel);
    new MutationObserver((list) => {
      for (const m of list) if ([...m.addedNodes].includes(el)) window.__remounts++;
    }).observe(el.parentNode, { childList: true });
  }, selector);
}

const READ_AGAIN = [
  { what: 'a chip that names its value', view: 'settings', target: '#setting-position', key: 'ArrowRight' },
  { what: 'an interval chip', target: '#active-list [data-key="water"] .r-int', key: 'ArrowUp' },
  { what: 'the start button', target: '#start-btn', key: 'Enter', run: 200 },
  { what: 'the custom form\'s interval', target: '#custom-interval', key: 'ArrowUp', before: (p) => p.evaluate(() => openCustomForm()) },
];

test('a control whose value or state changes under the keyboard is read again; under the pointer it stays', async (t) => {
  for (const c of READ_AGAIN) {
    await t.test(c.what, async (t) => {
      const s = await open(t, { view: c.view || 'home', replies: { get_saved_settings: saved() } });
      if (c.before) await c.before(s.page);
      await goTo(s.page, c.target);
      await watchRemounts(s.page, c.target);
      await s.page.keyboard.press(c.key);
      if (c.run) await s.page.clock.runFor(c.run);
      await settle(s.page);
      assert.equal(await s.page.evaluate(() => window.__remounts), 1);
      assert.equal(await s.page.evaluate((sel) => document.activeElement === document.querySelector(sel), c.target), true);
      if (c.target === '#start-btn') return;
      await s.page.click(c.target);
      await settle(s.page);
      assert.equal(await s.page.evaluate(() => window.__remounts), 1, 'a click puts nothing back');
    });
  }
});

// A text field reached by keyboard shows the accent ring round it; clicked into, only its own
// focus border, as before.
test('a text field reached by keyboard shows the focus ring; clicked into, it does not', async (t) => {
  const s = await open(t);
  const ring = () => s.page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle !== 'none');
  await tabTo(s.page, '#today-add-btn');
  await s.page.keyboard.press('Enter');
  await s.page.waitForFunction(() => document.activeElement.id === 'today-text');
  assert.equal(await ring(), true);
  await s.page.keyboard.press('Shift+Tab');
  assert.notEqual(await focused(s.page), '#today-text');
  assert.equal(await s.page.evaluate(() => document.getElementById('today-text').classList.contains('key-focus')), false);
  await s.page.click('#today-text');
  assert.equal(await focused(s.page), '#today-text');
  assert.equal(await ring(), false);
});
