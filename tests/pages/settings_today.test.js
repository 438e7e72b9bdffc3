// The Today list: its store and day rollover, the 30-s checker with its minute rule, the cards
// with their steps, repeat and delete, the suggestions and the form. The page clock is controlled.
const { at, dateText, setWallClock } = require('./lib/wall_clock');
const { callsOf, setVisibility, domClick } = require('./lib/settings_helpers');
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

// The controlled clock starts at the Unix epoch: the page's load day.
const LOAD_DAY = dateText(1000);
const DAY_BEFORE = dateText(1000 - 86400000);
const ON_LOAD_DAY = (h, m, s = 0) => at(1970, 1, 1, h, m, s);
const NEXT_DAY = (h, m, s = 0) => at(1970, 1, 2, h, m, s);

function item(id, time, text, extra = {}) {
  return { id, time, text, fired: false, daily: false, presetKey: null, ...extra };
}

function store(items, date = LOAD_DAY) {
  return JSON.stringify({ date, items });
}

async function openToday({ today, hidden, lang = 'en', replies = {} } = {}) {
  const storage = { wempo_onboarded: '1', wempo_lang: lang };
  if (today !== undefined) storage.tivolo_today = today;
  if (hidden !== undefined) storage.wempo_hidden_presets = hidden;
  const h = await openSettings(env, { clock: true, storage, replies });
  await h.page.clock.runFor(50);
  return h;
}

const setRunning = (page, on) => page.evaluate((v) => { isActive = v; }, on);
const stored = (page, key = 'tivolo_today') => page.evaluate((k) => localStorage.getItem(k), key);
const storedItems = async (page) => JSON.parse(await stored(page)).items;
const popups = async (h) => (await callsOf(h, 'show_once_popup')).map((c) => c.args);

// Jumps the wall clock to `ms` and lets exactly one checker tick happen within the next 30 s.
async function tickAt(page, ms) {
  await setWallClock(page, ms);
  await page.clock.runFor(30000);
}

// What the list shows, card by card: [kind, text, time line].
const cards = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#today-list .today-card')].map((c) => [
      c.classList.contains('preset-inactive') ? 'suggestion' : c.classList.contains('fired') ? 'fired' : 'item',
      c.querySelector('.tc-text').textContent,
      c.querySelector('.tc-time').textContent,
    ]));

test('the checker across midnight, window hidden: the rollover runs before the check, and a daily 00:00 item fires after it', async () => {
  const h = await openToday({
    today: store([
      item('today_1', '00:00', 'Daily pills', { daily: true, fired: true }),
      item('today_2', '00:00', 'Late one-off'),
      item('today_3', '23:59', 'Before midnight'),
    ]),
  });
  const { page } = h;
  try {
    await setVisibility(page, 'hidden');
    await setRunning(page, true);
    await tickAt(page, ON_LOAD_DAY(23, 59, 0));
    assert.deepEqual(await popups(h), [{ title: 'Before midnight', subtitle: 'One-time reminder' }]);
    assert.equal((await cards(page)).find((c) => c[1] === 'Before midnight')[0], 'fired', 'a fired one-off is dimmed');

    await tickAt(page, NEXT_DAY(0, 0, 0));
    assert.deepEqual((await popups(h)).slice(1), [{ title: 'Daily pills', subtitle: 'Every day' }],
                     'the one-off for 00:00 was dropped before the check');
    const saved = JSON.parse(await stored(page));
    assert.equal(saved.date, dateText(NEXT_DAY(0, 0, 0)));
    assert.deepEqual(saved.items.map((i) => [i.id, i.fired]), [['today_1', true]]);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('a tick that starts just before midnight reads the clock once: no 00:00 one-off of the old day fires', async () => {
  const h = await openToday({
    today: store([item('today_1', '00:00', 'Late one-off'), item('today_2', '00:00', 'Daily pills', { daily: true })]),
  });
  const { page } = h;
  try {
    await setRunning(page, true);
    // The tick's first clock read is the old day's last millisecond; any later read is past midnight.
    await page.evaluate(([before, after]) => {
      const Real = Date;
      let reads = 0;
      window.Date = class extends Real {
        constructor(...a) {
          if (a.length) super(...a);
          else super(reads++ === 0 ? before : after);
        }
        static now() { return reads++ === 0 ? before : after; }
      };
      checkTodayReminders();
      window.Date = Real;
    }, [ON_LOAD_DAY(23, 59, 59) + 999, NEXT_DAY(0, 0, 1)]);
    await page.clock.runFor(10);
    assert.deepEqual(await popups(h), [], 'nothing is due at 23:59');
    // The next tick rolls the day over first: the one-off goes, the daily item fires.
    await setWallClock(page, NEXT_DAY(0, 0, 20));
    await page.evaluate(() => checkTodayReminders());
    await page.clock.runFor(10);
    assert.deepEqual(await popups(h), [{ title: 'Daily pills', subtitle: 'Every day' }]);
    assert.deepEqual((await storedItems(page)).map((i) => i.id), ['today_2']);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('Enter in the text field while an input method composes does not add; the Enter after it does', async () => {
  const h = await openToday();
  const { page } = h;
  try {
    await page.click('#today-add-btn');
    await page.fill('#today-text', 'Call mum');
    const press = (composing) => page.evaluate((c) => {
      document.getElementById('today-text').dispatchEvent(new KeyboardEvent('keydown',
        { key: 'Enter', isComposing: c, bubbles: true, cancelable: true }));
    }, composing);
    await press(true);
    await page.clock.runFor(10);
    assert.equal(await page.evaluate(() => todayReminders.length), 0);
    assert.equal(await page.evaluate(() => document.getElementById('today-form').dataset.open), '1');
    await press(false);
    await page.clock.runFor(10);
    assert.deepEqual(await page.evaluate(() => todayReminders.map((i) => i.text)), ['Call mum']);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('items due in one minute fire in list order, once; a rejected popup ends the pass', async () => {
  const h = await openToday({
    today: store([item('today_1', '10:00', 'First'), item('today_2', '11:30', 'Other'), item('today_3', '10:00', 'Second')]),
  });
  const { page } = h;
  try {
    await setRunning(page, true);
    await tickAt(page, ON_LOAD_DAY(10, 0, 0));
    assert.deepEqual((await popups(h)).map((p) => p.title), ['First', 'Second']);
    await page.clock.runFor(30000);
    assert.equal((await popups(h)).length, 2, 'a fired item does not fire again');

    // A rejection: the item stays fired; the next item waits for a later tick in the same minute.
    await page.evaluate(() => {
      addTodayReminder('11:00', 'Third');
      addTodayReminder('11:00', 'Fourth');
    });
    await h.setReply('show_once_popup', { reject: 'no' });
    await tickAt(page, ON_LOAD_DAY(11, 0, 0));
    assert.deepEqual((await popups(h)).slice(2).map((p) => p.title), ['Third']);
    await h.setReply('show_once_popup', null);
    await tickAt(page, ON_LOAD_DAY(11, 0, 30));
    assert.deepEqual((await popups(h)).slice(3).map((p) => p.title), ['Fourth']);
    assert.deepEqual((await storedItems(page)).map((i) => i.fired), [true, false, true, true, true]);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('a minute that passes while reminders are stopped never fires later', async () => {
  const h = await openToday({ today: store([item('today_1', '10:00', 'Call'), item('today_2', '10:01', 'Daily', { daily: true })]) });
  const { page } = h;
  try {
    await tickAt(page, ON_LOAD_DAY(10, 0, 0));
    await tickAt(page, ON_LOAD_DAY(10, 1, 0));
    await setRunning(page, true);
    await tickAt(page, ON_LOAD_DAY(10, 2, 0));
    await tickAt(page, ON_LOAD_DAY(10, 2, 30));
    assert.deepEqual(await popups(h), []);
    assert.deepEqual((await cards(page)).filter((c) => c[0] !== 'suggestion').map((c) => c[0]), ['item', 'item'], 'nothing dimmed');
    // A one-off set earlier than now never fires unless its time changes to a later one.
    await page.evaluate(() => {
      const minute = document.querySelector('.today-card[data-id="today_1"] .tt-m');
      minute.click();
    });
    assert.equal((await storedItems(page))[0].time, '10:05');
    await tickAt(page, ON_LOAD_DAY(10, 5, 0));
    assert.deepEqual((await popups(h)).map((p) => p.title), ['Call']);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

// A minute the clock skipped: a step forward, a sleep across it (the page's timers stand still while
// the wall clock goes on), the summer-time night. It comes once, at the first tick that sees it passed.
test('a minute the clock skipped fires once at the next tick; the fall-back night fires once', async () => {
  const cases = [
    { what: 'a step forward', before: ON_LOAD_DAY(10, 20), after: ON_LOAD_DAY(10, 45), time: '10:30' },
    { what: 'a sleep across it', before: ON_LOAD_DAY(10, 20), after: ON_LOAD_DAY(14, 0), time: '10:30', hidden: true },
    // 2027-03-28 in Europe/Amsterdam: 02:00 is followed by 03:00.
    { what: 'the summer-time night', before: at(2027, 3, 28, 1, 30), after: at(2027, 3, 28, 3, 0), time: '02:30' },
  ];
  for (const c of cases) {
    const h = await openToday({ today: store([item('today_1', c.time, 'Call', { daily: true })]) });
    const { page } = h;
    try {
      if (c.hidden) await setVisibility(page, 'hidden');
      await setRunning(page, true);
      await tickAt(page, c.before);
      assert.deepEqual(await popups(h), [], `${c.what}: not yet`);
      await tickAt(page, c.after);
      assert.deepEqual((await popups(h)).map((p) => p.title), ['Call'], c.what);
      await page.clock.runFor(30000);
      assert.equal((await popups(h)).length, 1, `${c.what}: never twice`);
      assert.deepEqual(h.errors, []);
    } finally {
      await h.close();
    }
  }

  // 2027-10-31: 02:00 to 03:00 comes twice; an item in it fires in the first.
  const h = await openToday({ today: store([item('today_1', '02:30', 'Call', { daily: true })]) });
  const { page } = h;
  try {
    await setRunning(page, true);
    const first = at(2027, 10, 31, 2, 30, 0);
    await tickAt(page, first);
    await tickAt(page, first + 3600000);
    assert.equal(new Date(first + 3600000).getHours(), 2, 'the repeated hour');
    assert.deepEqual((await popups(h)).map((p) => p.title), ['Call']);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

// A clock set back (a flat battery at start, set right by the network later) drops nothing: the list
// stays its day's, and nothing of it is due until the clock is on that day again.
test('a clock behind the list\'s day keeps the one-offs; they fire once the clock is right', async () => {
  const realDay = (h, m, s = 0) => at(2026, 6, 10, h, m, s);
  const items = [item('today_1', '14:00', 'Call the bank'), item('today_2', '09:00', 'Pills', { daily: true, fired: true })];
  const h = await openToday({ today: store(items, dateText(realDay(8, 0))) });
  const { page } = h;
  try {
    const untouched = await stored(page);
    assert.deepEqual(JSON.parse(untouched).items, items, 'nothing dropped or reset at the load');
    await setRunning(page, true);
    await tickAt(page, ON_LOAD_DAY(14, 0));
    assert.deepEqual(await popups(h), [], 'the clock is not on the list\'s day');
    assert.equal(await stored(page), untouched, 'nothing written');
    // A change while the clock is behind keeps the list's day in the store.
    await page.evaluate(() => addTodayReminder('15:00', 'Later'));
    assert.equal(JSON.parse(await stored(page)).date, dateText(realDay(8, 0)));

    await tickAt(page, realDay(13, 59));
    await tickAt(page, realDay(14, 0));
    assert.deepEqual((await popups(h)).map((p) => p.title), ['Call the bank']);
    assert.deepEqual((await storedItems(page)).map((i) => [i.id, i.fired]).slice(0, 2), [['today_1', true], ['today_2', true]]);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }

  // Set back while running: back on the day before, nothing goes; on the day again, it fires.
  const h2 = await openToday({ today: store([item('today_1', '10:00', 'Call')]) });
  try {
    await setRunning(h2.page, true);
    await tickAt(h2.page, ON_LOAD_DAY(9, 0));
    await tickAt(h2.page, at(1969, 12, 31, 9, 30));
    assert.deepEqual((await storedItems(h2.page)).map((i) => i.id), ['today_1']);
    await tickAt(h2.page, ON_LOAD_DAY(9, 59));
    await tickAt(h2.page, ON_LOAD_DAY(10, 0));
    assert.deepEqual((await popups(h2)).map((p) => p.title), ['Call']);
    assert.deepEqual(h2.errors, []);
  } finally {
    await h2.close();
  }
});

// A list saved on a later day than the clock's may as well be one saved while the clock ran ahead.
// Once the clock has passed a midnight of its own it is plainly going: the list takes its day.
test('a list saved on a later day takes the clock\'s day at its next midnight, daily items again', async () => {
  const h = await openToday({
    today: store([item('today_1', '07:00', 'Stretch', { daily: true, fired: true }), item('today_2', '07:30', 'One-off')], '2999-01-01'),
  });
  const { page } = h;
  try {
    await setRunning(page, true);
    await tickAt(page, ON_LOAD_DAY(23, 0));
    assert.equal(JSON.parse(await stored(page)).date, '2999-01-01');
    await tickAt(page, NEXT_DAY(7, 10));
    assert.deepEqual((await popups(h)).map((p) => p.title), ['Stretch'], 'the new day from its start');
    const saved = JSON.parse(await stored(page));
    assert.equal(saved.date, dateText(NEXT_DAY(7, 10)));
    assert.deepEqual(saved.items.map((i) => i.id), ['today_1']);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('a store from yesterday: one-offs dropped, daily items unfired, the store rewritten with today', async () => {
  const h = await openToday({
    today: store([
      item('today_1', '08:00', 'Old one-off', { fired: true }),
      item('today_2', '09:00', 'Stretch', { daily: true, fired: true }),
      item('today_3', '12:30', 'Lunch'),
    ], DAY_BEFORE),
  });
  try {
    const saved = JSON.parse(await stored(h.page));
    assert.equal(saved.date, LOAD_DAY);
    assert.deepEqual(saved.items, [item('today_2', '09:00', 'Stretch', { daily: true })]);
    assert.deepEqual(await cards(h.page), [
      ['suggestion', 'Lunch', 'Suggestion · 12:30'],
      ['suggestion', 'Head home', 'Suggestion · 17:00'],
      ['item', 'Stretch', '09:00· every day'],
    ]);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('bad stores: the list starts empty or keeps what is valid, and the next change writes a sound value', async () => {
  const future = JSON.stringify({
    date: '2999-01-01',
    items: [item('today_9', '07:00', 'Daily', { daily: true, fired: true }), item('today_8', '07:30', 'One-off')],
  });
  const cases = [
    { label: 'not JSON', today: '{"date":', items: [], untouched: true },
    { label: 'an array', today: '[1,2]', items: [], untouched: true },
    { label: 'a number', today: '5', items: [], untouched: true },
    { label: 'items not a list', today: JSON.stringify({ date: LOAD_DAY, items: { a: 1 } }), items: [], untouched: true },
    {
      label: 'items with bad times and shapes',
      today: store([
        item('today_1', '25:00', 'Hour out of range'),
        item('today_2', '12:60', 'Minute out of range'),
        { id: 'today_3', text: 'No time' },
        item('today_4', 930, 'Number time'),
        null,
        'text',
        { id: 'today_5', time: '08:15', text: 42 },
        item('today_6', '08:05', 'Kept'),
        item('today_6', '08:10', 'Same id'),
      ]),
      items: [['08:05', 'Kept'], ['08:10', 'Same id']],
      untouched: true,
    },
    // Saved on a later day than the clock's (a clock set back): kept as it was, fired marks too.
    { label: 'a date in the future', today: future, items: [['07:00', 'Daily'], ['07:30', 'One-off']], untouched: true,
      date: '2999-01-01' },
  ];
  for (const c of cases) {
    const h = await openToday({ today: c.today });
    const { page } = h;
    try {
      const own = (await cards(page)).filter((k) => k[0] !== 'suggestion');
      assert.deepEqual(own.map((k) => [k[2].slice(0, 5), k[1]]), c.items, c.label);
      if (c.untouched) assert.equal(await stored(page), c.today, `${c.label}: nothing written at load`);
      // The next change writes a sound store.
      await page.click('.today-card.preset-inactive[data-preset="lunch"]');
      const saved = JSON.parse(await stored(page));
      assert.equal(saved.date, c.date || LOAD_DAY, c.label);
      assert.equal(saved.items.length, c.items.length + 1, c.label);
      const ids = saved.items.map((i) => i.id);
      assert.equal(new Set(ids).size, ids.length, `${c.label}: ids unique`);
      for (const i of saved.items) {
        assert.match(i.time, /^([01]\d|2[0-3]):[0-5]\d$/, c.label);
        assert.equal(typeof i.text, 'string');
        assert.equal(typeof i.fired, 'boolean');
        assert.equal(typeof i.daily, 'boolean');
      }
      assert.deepEqual(h.errors, [], c.label);
    } finally {
      await h.close();
    }
  }
});

test('the dismissed suggestions: an unreadable value counts as none, unknown keys are ignored', async () => {
  for (const [hidden, shown] of [['not json', ['lunch', 'home']], ['{"a":1}', ['lunch', 'home']], ['["lunch",5,"x"]', ['home']], ['["home","lunch"]', []]]) {
    const h = await openToday({ hidden });
    try {
      const presets = await h.page.evaluate(() => [...document.querySelectorAll('.preset-inactive')].map((c) => c.dataset.preset));
      assert.deepEqual(presets, shown, hidden);
      assert.deepEqual(h.errors, []);
    } finally {
      await h.close();
    }
  }
});

test('drawing: presets first, own items by time, texts as typed, older preset items recognised', async () => {
  const h = await openToday({
    today: store([
      item('today_1', '15:00', '<img src=x onerror="__hit=1">&amp;'),
      item('today_2', '09:30', 'Dentist'),
      item('today_3', '18:00', 'Naar huis', { presetKey: undefined }),
      item('today_4', '09:30', 'Same time, later'),
    ]),
  });
  const { page } = h;
  try {
    assert.deepEqual(await cards(page), [
      ['suggestion', 'Lunch', 'Suggestion · 12:30'],
      ['item', 'Head home', '18:00'],
      ['item', 'Dentist', '09:30'],
      ['item', 'Same time, later', '09:30'],
      ['item', '<img src=x onerror="__hit=1">&amp;', '15:00'],
    ]);
    assert.equal(await page.evaluate(() => window.__hit), undefined);
    assert.equal(await page.evaluate(() => document.querySelectorAll('#today-list img').length), 0);
    // The start draws the list twice (its own draw, then the language pass), so the list's first
    // draw is shown by forgetting what was drawn before: every card slides in. A redraw slides in
    // only the new ones.
    assert.equal(await page.evaluate(() => { renderTodayList(); return document.querySelectorAll('#today-list .today-card.enter').length; }), 0);
    assert.equal(await page.evaluate(() => { delete renderedKeys.today; renderTodayList(); return document.querySelectorAll('#today-list .today-card.enter').length; }), 5);
    await page.evaluate(() => addTodayReminder('10:00', 'New'));
    assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#today-list .enter .tc-text')].map((e) => e.textContent)), ['New']);
    // The language relabels presets, suggestions and labels, not own texts.
    await page.evaluate(() => { setLang('es'); renderTodayList(); });
    const es = await cards(page);
    assert.deepEqual(es.slice(0, 3).map((c) => c[1]), ['Comida', 'A casa', 'Dentist']);
    assert.equal(es[0][2], 'Sugerencia · 12:30');
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('cards: time steps without carry, repeat toggle, delete with preset dismissal', async () => {
  const h = await openToday({
    today: store([
      item('today_1', '23:55', 'Late', { fired: true }),
      item('today_2', '12:30', 'Lunch', { presetKey: 'lunch' }),
      item('today_3', '08:00', 'Done', { fired: true }),
    ]),
  });
  const { page } = h;
  const card = (id) => `.today-card[data-id="${id}"]`;
  try {
    await domClick(page, `${card('today_1')} .tt-h`);
    let items = await storedItems(page);
    assert.deepEqual([items[0].time, items[0].fired], ['00:55', false]);
    assert.equal(await page.evaluate((s) => document.querySelector(s).classList.contains('fired'), card('today_1')), false);
    await domClick(page, `${card('today_1')} .tt-m`);
    items = await storedItems(page);
    assert.equal(items[0].time, '00:00');
    // Not redrawn: the card keeps its place until the next draw.
    assert.deepEqual((await cards(page)).map((c) => c[1]), ['Lunch', 'Head home', 'Done', 'Late']);

    // A fired one-off made daily is undimmed but stays fired.
    await domClick(page, `${card('today_3')} .tc-repeat`);
    items = await storedItems(page);
    assert.deepEqual([items[2].daily, items[2].fired], [true, true]);
    const done = await page.evaluate((s) => {
      const c = document.querySelector(s);
      return [c.classList.contains('fired'), c.querySelector('.tc-repeat').classList.contains('on'), c.querySelector('.tc-repeat').title,
        c.querySelector('.ti').className];
    }, card('today_3'));
    assert.deepEqual(done, [false, true, 'Every day — click for one-time', 'ti ti-calendar-repeat tc-ico']);
    await setRunning(page, true);
    await tickAt(page, ON_LOAD_DAY(8, 0, 0));
    assert.deepEqual(await popups(h), []);

    // Deleting the lunch card removes the item and its suggestion.
    await domClick(page, `${card('today_2')} .tc-del`);
    assert.equal(await page.evaluate((s) => document.querySelector(s).classList.contains('leaving'), card('today_2')), true);
    await page.clock.runFor(300);
    items = await storedItems(page);
    assert.deepEqual(items.map((i) => i.id), ['today_1', 'today_3']);
    assert.equal(await stored(page, 'wempo_hidden_presets'), '["lunch"]');
    assert.deepEqual((await cards(page)).map((c) => c[1]), ['Head home', 'Late', 'Done']);

    // Dismissing a suggestion hides it after its exit; a click on it adds it instead.
    await domClick(page, '.preset-inactive[data-preset="home"] .tc-dismiss');
    await page.clock.runFor(300);
    assert.equal(await stored(page, 'wempo_hidden_presets'), '["lunch","home"]');
    assert.equal((await cards(page)).filter((c) => c[0] === 'suggestion').length, 0);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('a suggestion click adds its preset item; the form adds own items at the first quarter hour after now', async () => {
  const h = await openToday();
  const { page } = h;
  try {
    await domClick(page, '.preset-inactive[data-preset="home"] .tc-add');
    let items = await storedItems(page);
    assert.deepEqual(items.map((i) => [i.time, i.text, i.presetKey, i.daily, i.fired]), [['17:00', 'Head home', 'home', false, false]]);

    for (const [now, want] of [[[10, 52], ['11', '00']], [[10, 30], ['10', '45']], [[23, 50], ['00', '00']], [[9, 0], ['09', '15']]]) {
      await setWallClock(page, ON_LOAD_DAY(...now));
      await page.evaluate(() => openTodayForm());
      const shown = await page.evaluate(() => [document.getElementById('pick-hour').textContent, document.getElementById('pick-min').textContent]);
      assert.deepEqual(shown, want, `at ${now.join(':')}`);
      await page.evaluate(() => closeTodayForm());
      await page.clock.runFor(300);
    }

    await page.click('#today-add-btn');
    await page.clock.runFor(300);
    const form = await page.evaluate(() => {
      const f = document.getElementById('today-form');
      return [f.dataset.open, getComputedStyle(f).display, document.activeElement.id, document.getElementById('today-save').disabled];
    });
    assert.deepEqual(form, ['1', 'flex', 'today-text', true]);
    // Hour 09 -> ... ; minutes step by five and wrap.
    for (let i = 0; i < 15; i++) await page.click('#pick-hour');
    for (let i = 0; i < 9; i++) await page.click('#pick-min');
    assert.deepEqual(await page.evaluate(() => [document.getElementById('pick-hour').textContent, document.getElementById('pick-min').textContent]), ['00', '00']);
    await page.click('#pick-min');
    await page.fill('#today-text', '   ');
    assert.equal(await page.evaluate(() => document.getElementById('today-save').disabled), true);
    await page.press('#today-text', 'Enter');
    assert.equal((await storedItems(page)).length, 1, 'a blank text adds nothing');
    await page.fill('#today-text', '  Call Sam  ');
    assert.equal(await page.evaluate(() => document.getElementById('today-save').disabled), false);
    await page.press('#today-text', 'Enter');
    await page.clock.runFor(300);
    items = await storedItems(page);
    assert.deepEqual(items.slice(1).map((i) => [i.time, i.text, i.daily, i.presetKey]), [['00:05', 'Call Sam', false, null]]);
    assert.match(items[1].id, /^today_\d+$/);
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('today-form')).display), 'none');

    // Escape and the cancel button close the form; the add button toggles it.
    await page.click('#today-add-btn');
    await page.press('#today-text', 'Escape');
    assert.equal(await page.evaluate(() => document.getElementById('today-form').dataset.open), '');
    await page.click('#today-add-btn');
    await page.click('#today-add-btn');
    assert.equal(await page.evaluate(() => document.getElementById('today-form').dataset.open), '');
    await page.click('#today-add-btn');
    await page.click('#today-cancel');
    assert.equal(await page.evaluate(() => document.getElementById('today-form').dataset.open), '');
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});
