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
