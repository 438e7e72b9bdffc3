// The settings page's start: the order of its requests, the stored settings applied after the
// run (and every way a stored record can be bad), the running state, the tray events and the
// tour's delayed start.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { openSettings } = require('./lib/settings_page');
const { settingsPages, settle, callsOf, clearCalls, spy, spied, drawn, domClick, savedMessages } = require('./lib/settings_helpers');

const DEFAULT_ACTIVE = ['water', 'ogen', 'houding', 'lopen', 'adem'];
const BUILT_IN = ['water', 'ogen', 'houding', 'lopen', 'adem', 'knipperen', 'polsen', 'nek', 'kaak', 'snacken',
  'helderheid'];

const env = settingsPages();
const open = (opts = {}) => env.open(opts);

// Every request the whole page makes at start, in its fixed order. Areas drawn elsewhere may
// not send theirs yet; those this page itself sends must all be there.
const START_ORDER = [
  'get_timers', 'get_snoozed_reminders', 'app:version', 'listen:active-changed', 'get_dnd_remaining',
  'get_saved_settings', 'set_outside_active', 'set_today', 'set_language', 'is_active', 'get_autostart',
  'listen:dnd-changed',
];
const OWN = new Set(['get_timers', 'get_snoozed_reminders', 'listen:active-changed', 'get_saved_settings', 'set_today',
  'set_language', 'is_active', 'get_autostart', 'listen:dnd-changed']);

test('the start sends its requests in the fixed order, with the local day and the language', async () => {
  const s = await open();
  try {
    const calls = await s.calls();
    const firsts = [];
    for (const c of calls) if (START_ORDER.includes(c.name) && !firsts.includes(c.name)) firsts.push(c.name);
    assert.deepEqual(firsts, START_ORDER.filter((n) => firsts.includes(n)));
    for (const n of OWN) assert.ok(firsts.includes(n), `${n} is sent at start`);
    const today = await s.page.evaluate(() => todayStr());
    assert.match(today, /^\d{4}-\d{2}-\d{2}$/);
    assert.deepEqual((await callsOf(s, 'set_today'))[0].args, { today });
    assert.deepEqual((await callsOf(s, 'set_language'))[0].args, { lang: 'en' });
    // Nothing stored: the defaults, silently.
    assert.deepEqual((await drawn(s.page)).rows, DEFAULT_ACTIVE);
    assert.deepEqual(savedMessages(s), []);
    assert.deepEqual(s.consoleMessages.filter((m) => m.type === 'log'), []);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('the day report repeats every minute also while hidden; the local day is zero-padded', async () => {
  const s = await open();
  try {
    await s.page.evaluate(() => {
      Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => 'hidden' });
    });
    await clearCalls(s);
    await s.page.clock.runFor(60000);
    await settle(s.page);
    assert.equal((await callsOf(s, 'set_today')).length, 1);
    // The fake clock starts at the epoch; a date in early months and days pads with zeros.
    await s.page.clock.setSystemTime(new Date(2026, 2, 5, 9, 0, 0));
    assert.equal(await s.page.evaluate(() => todayStr()), '2026-03-05');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

const FULL_RECORD = {
  reminder_enabled: { helderheid: true, snacken: true, ogen: false, water: true, nek: 'yes', kaak: 1 },
  reminder_intervals: { water: 900, helderheid: 5400, custom_b: 300 },
  custom_reminders: [
    { key: 'custom_b', title: 'Bel oma', subtitle: 'zondag', interval: 600, enabled: true },
    { key: 'custom_plant_water', title: '', interval: 1200, enabled: true },
    { key: 'custom_c', title: 'Off', interval: 1800, enabled: false },
  ],
  popup_duration: 8,
  language: 'es',
  a_key_from_later: { anything: [1, 2] },
};

test('a full record: active list of enabled built-ins in catalogue order, then enabled customs in stored order', async () => {
  const s = await open({ replies: { get_saved_settings: JSON.stringify(FULL_RECORD) } });
  try {
    const d = await drawn(s.page);
    assert.deepEqual(d.rows, ['water', 'snacken', 'helderheid', 'custom_b', 'custom_plant_water']);
    assert.deepEqual(d.stickers, [...BUILT_IN, 'custom_b', 'custom_plant_water', 'custom_c']);
    assert.deepEqual(d.used, ['water', 'snacken', 'helderheid', 'custom_b', 'custom_plant_water']);
    const state = await s.page.evaluate(() => ({
      names: [...document.querySelectorAll('#pool-grid .sticker-name')].slice(11).map((e) => e.textContent),
      chips: [...document.querySelectorAll('#active-list .r-int')].map((e) => [e.dataset.secs, e.textContent]),
      subs: allReminders.slice(11).map((e) => [e.sub, e.color, e.icon]),
      lang: getLang(),
    }));
    assert.deepEqual(state.names, ['Bel oma', 'plant water', 'Off']);
    // The custom record's own interval wins over reminder_intervals (it is applied later).
    assert.deepEqual(state.chips, [['900', 'Every 15 min'], ['7200', 'Every 120 min'], ['5400', 'Every 90 min'],
      ['600', 'Every 10 min'], ['1200', 'Every 20 min']]);
    assert.deepEqual(state.subs, [['zondag', '#D5A021', 'sparkles'], ['', '#D5A021', 'sparkles'],
      ['', '#D5A021', 'sparkles']]);
    assert.equal(state.lang, 'en', 'the stored language is not read');
    // Applying sends nothing to the native side.
    const names = (await s.calls()).map((c) => c.name);
    assert.ok(!names.includes('set_interval') && !names.includes('toggle_reminder'));
    assert.deepEqual(savedMessages(s), []);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

// Each bad reply: the one console message, what the steps before the bad one applied, and a
// page that keeps working.
const BAD_REPLIES = [
  { what: 'not JSON', reply: '{"reminder_enabled": ', rows: DEFAULT_ACTIVE },
  { what: 'an array', reply: '["water"]', rows: DEFAULT_ACTIVE },
  { what: 'a number', reply: '42', rows: DEFAULT_ACTIVE },
  { what: 'null', reply: 'null', rows: DEFAULT_ACTIVE },
  { what: 'reminder_enabled as a list', reply: '{"reminder_enabled":["knipperen"]}', rows: DEFAULT_ACTIVE },
  {
    what: 'an interval as a string',
    reply: '{"reminder_enabled":{"knipperen":true},"reminder_intervals":{"knipperen":"600"}}',
    rows: DEFAULT_ACTIVE,
  },
  {
    what: 'a custom reminder without a key',
    reply: '{"reminder_enabled":{"knipperen":true},"custom_reminders":[{"title":"x","enabled":true}]}',
    rows: ['knipperen'],
  },
  {
    what: 'custom_reminders as an object',
    reply: '{"reminder_enabled":{"nek":true},"custom_reminders":{"key":"custom_x"}}',
    rows: ['nek'],
  },
];

test('a bad stored record: one console message, the steps before it kept, the page still works', async () => {
  for (const c of BAD_REPLIES) {
    const s = await open({ replies: { get_saved_settings: c.reply } });
    try {
      assert.equal(savedMessages(s).length, 1, c.what);
      assert.deepEqual((await drawn(s.page)).rows, c.rows, c.what);
      // Still clickable: a sticker activates, a row's remove button switches off.
      await clearCalls(s);
      await domClick(s.page, '#pool-grid .sticker[data-key="polsen"]');
      await settle(s.page);
      assert.deepEqual((await s.calls()).map((x) => x.name), ['set_interval', 'toggle_reminder', 'get_snoozed_reminders'],
        c.what);
      assert.deepEqual((await drawn(s.page)).rows, [...c.rows, 'polsen'], c.what);
      assert.deepEqual(s.errors, [], c.what);
    } finally {
      await s.close();
    }
  }
});

test('a refused get_saved_settings writes the message; an empty one is silent; both still start the tour', async () => {
  for (const [reply, messages] of [[{ reject: 'no state' }, 1], ['', 0], ['{', 1]]) {
    const s = await openSettings(env.pages, { clock: true, storage: { wempo_lang: 'en' }, replies: { get_saved_settings: reply } });
    try {
      await spy(s.page, ['startTour']);
      await s.page.evaluate(() => loadSavedSettings());
      await s.page.clock.runFor(399);
      assert.deepEqual(await spied(s.page), [], 'not before 400 ms');
      await s.page.clock.runFor(1);
      assert.deepEqual(await spied(s.page), [['startTour']]);
      // The load at start and the one above.
      assert.equal(savedMessages(s).length, 2 * messages, JSON.stringify(reply));
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  }
});

test('an onboarded user gets no tour', async () => {
  const s = await open({ replies: { get_saved_settings: JSON.stringify(FULL_RECORD) } });
  try {
    await spy(s.page, ['startTour']);
    await s.page.evaluate(() => loadSavedSettings());
    await s.page.clock.runFor(2000);
    assert.deepEqual(await spied(s.page), []);
  } finally {
    await s.close();
  }
});

test('the other areas get the stored record in step order; one that refuses it ends the load there', async () => {
  const hooks = ['applySavedPopupValues', 'applySavedSchedule', 'applySavedSwitches'];
  const record = JSON.stringify({ reminder_enabled: { kaak: true }, popup_duration: 3 });
  const s = await open({ replies: { get_saved_settings: record } });
  try {
    await spy(s.page, hooks);
    await s.page.evaluate(() => loadSavedSettings());
    await settle(s.page);
    const order = (await spied(s.page)).map(([n, saved]) => [n, saved.popup_duration]);
    assert.deepEqual(order, hooks.map((n) => [n, 3]));
    assert.deepEqual(savedMessages(s), []);

    // A schedule that refuses the record: the switches and reminders are not applied.
    await s.page.evaluate(() => { window.__spied = []; activeKeys = ['water']; renderActiveList(); });
    await spy(s.page, hooks, { throwing: ['applySavedSchedule'] });
    await s.page.evaluate(() => loadSavedSettings());
    await settle(s.page);
    assert.deepEqual((await spied(s.page)).map(([n]) => n), ['applySavedPopupValues', 'applySavedSchedule']);
    assert.deepEqual((await drawn(s.page)).rows, ['water']);
    assert.equal(savedMessages(s).length, 1);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('is_active true shows the running state without the change-over; autostart true sets its switch', async () => {
  const s = await open({ replies: { is_active: true, get_autostart: true } });
  try {
    const look = await s.page.evaluate(() => ({
      active: isActive,
      btn: document.getElementById('start-btn').className,
      prefix: document.getElementById('start-prefix').className,
      label: document.getElementById('start-label').textContent,
      status: document.getElementById('status').className,
      text: document.getElementById('status-text').textContent,
    }));
    assert.deepEqual(look, { active: true, btn: 'wempo-btn active', prefix: 'c-prefix', label: 'STOP',
      status: 'c-status on', text: 'Wempo is active' });
    await spy(s.page, ['setAutostartSwitch']);
    await s.page.evaluate(() => askAutostart());
    await settle(s.page);
    assert.deepEqual(await spied(s.page), [['setAutostartSwitch', true]]);
    await s.setReply('get_autostart', { reject: 'no' });
    await s.page.evaluate(() => { window.__spied = []; askAutostart(); });
    await settle(s.page);
    assert.deepEqual(await spied(s.page), []);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('active-changed flips the button with its change-over, and a repeated value changes nothing', async () => {
  const s = await open();
  try {
    const look = () => s.page.evaluate(() => ({
      active: isActive,
      btn: document.getElementById('start-btn').className,
      label: document.getElementById('start-label').textContent,
    }));
    assert.equal(await s.emit('active-changed', false), 1, 'one handler');
    assert.deepEqual(await look(), { active: false, btn: 'wempo-btn', label: 'WEMPO' });
    await s.emit('active-changed', true);
    assert.deepEqual(await look(), { active: true, btn: 'wempo-btn swapping active', label: 'WEMPO' });
    await s.page.clock.runFor(160);
    assert.deepEqual(await look(), { active: true, btn: 'wempo-btn active', label: 'STOP' });
    await s.emit('active-changed', true);
    assert.deepEqual(await look(), { active: true, btn: 'wempo-btn active', label: 'STOP' });
    await s.emit('active-changed', false);
    await s.page.clock.runFor(160);
    assert.deepEqual(await look(), { active: false, btn: 'wempo-btn', label: 'WEMPO' });
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('dnd-changed shows the card counting from minutes x 60, or the chips for 0', async () => {
  const s = await open();
  try {
    await spy(s.page, ['showDndActive', 'showDndOff']);
    await s.emit('dnd-changed', 30);
    await s.emit('dnd-changed', 0);
    assert.deepEqual(await spied(s.page), [['showDndActive', 1800], ['showDndOff']]);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('a refused first event registration leaves the second one out', async () => {
  const s = await open({ replies: { 'listen:active-changed': { reject: 'refused' } } });
  try {
    const names = (await s.calls()).map((c) => c.name);
    assert.ok(names.includes('listen:active-changed'));
    assert.ok(!names.includes('listen:dnd-changed'));
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

// A stored key the page cannot use hides only its own entry: the others are drawn, and one
// console line names the one left out.
const BAD_CUSTOM_KEYS = ['custom_', 'water', 'tea', '__proto__', 'Custom_tea', ''];

test('a stored custom reminder whose key the page cannot use is left out alone, with one console line', async () => {
  for (const bad of BAD_CUSTOM_KEYS) {
    const record = {
      reminder_enabled: { nek: true },
      reminder_intervals: { custom_b: 300 },
      custom_reminders: [
        { key: 'custom_a', title: 'First', interval: 600, enabled: true },
        { key: bad, title: 'Hijack', subtitle: 'x', interval: 15, enabled: true },
        { key: 'custom_b', title: 'Second', interval: 900, enabled: false },
      ],
    };
    const s = await open({ replies: { get_saved_settings: JSON.stringify(record) } });
    try {
      const what = JSON.stringify(bad);
      const d = await drawn(s.page);
      assert.deepEqual(d.rows, ['nek', 'custom_a'], what);
      assert.deepEqual(d.stickers, [...BUILT_IN, 'custom_a', 'custom_b'], what);
      const names = await s.page.evaluate(() => [...document.querySelectorAll('#pool-grid .sticker-name')].map((e) => e.textContent));
      assert.ok(!names.includes('Hijack'), what);
      // A built-in keeps its own interval and name.
      assert.deepEqual(await s.page.evaluate(() => [defaultIntervals.water, reminderName(findReminder('water'))]),
        [1800, 'Drink water'], what);
      assert.deepEqual(savedMessages(s), [], what);
      const lines = s.consoleMessages.filter((m) => m.text.includes('skipped'));
      assert.equal(lines.length, 1, what);
      assert.ok(lines[0].text.includes(JSON.stringify(bad)), lines[0].text);
      assert.deepEqual(s.errors, [], what);
    } finally {
      await s.close();
    }
  }
});

test('a stored title of megabytes is drawn cut, on a whole character; the catalogue keeps it whole', async () => {
  // The cut falls inside the emoji's surrogate pair: the whole emoji goes.
  const title = 'a'.repeat(299) + '\u{1F642}' + 'b'.repeat(2 * 1024 * 1024);
  const sub = 'c'.repeat(299) + '\u{1F642}' + 'd'.repeat(1024 * 1024);
  const day = '2026-03-05';
  const record = {
    reminder_enabled: {},
    custom_reminders: [{ key: 'custom_long', title, subtitle: sub, interval: 600, enabled: true }],
  };
  const s = await open({
    clock: true,
    replies: {
      get_saved_settings: JSON.stringify(record),
      get_tracking: JSON.stringify({ today: day, days: { [day]: { done: { custom_long: 2 } } } }),
    },
  });
  try {
    await s.page.clock.setSystemTime(new Date(2026, 2, 5, 10, 0).getTime());
    const cut = 'a'.repeat(299) + '\u2026';
    const shown = await s.page.evaluate(() => ({
      sticker: document.querySelector('.sticker[data-key="custom_long"] .sticker-name').textContent,
      row: document.querySelector('.r-row[data-key="custom_long"] .r-name').textContent,
      kept: findReminder('custom_long').name.length,
      keptSub: findReminder('custom_long').sub.length,
    }));
    assert.deepEqual(shown, { sticker: cut, row: cut, kept: title.length, keptSub: sub.length });
    // The progress view and the edit form draw it cut too.
    await s.page.evaluate(() => showProgress());
    await settle(s.page);
    assert.equal(await s.page.textContent('#today-stats-list .stat-name'), cut);
    await s.page.evaluate(() => openCustomForm('custom_long'));
    assert.deepEqual(await s.page.evaluate(() => [document.getElementById('custom-title').value,
      document.getElementById('custom-sub').value]), [cut, 'c'.repeat(299) + '\u2026']);
    // A name that is short enough is drawn whole, and the cut helper never splits a pair.
    assert.deepEqual(await s.page.evaluate(() => [drawnText('x'.repeat(300)).length, drawnText('x'.repeat(301)).length,
      drawnText('x'.repeat(299) + '\u{1F642}').length, drawnText('x'.repeat(298) + '\u{1F642}y').slice(-3)]),
    [300, 301, 300, '\u{1F642}\u2026']);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});
