// The custom reminder form: opening and closing, the live preview and save state, Enter and
// Escape, the key made from the title, the interval chip, adding and editing with their replies,
// and texts that must stay text.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startPages, openSettings } = require('./lib/settings_page');

let pages;
before(async () => {
  pages = await startPages();
});
after(async () => {
  await pages.stop();
});

async function open(t, { lang = 'en', saved = '', replies = {} } = {}) {
  const s = await openSettings(pages, {
    storage: { wempo_onboarded: '1', wempo_lang: lang },
    replies: { get_saved_settings: saved, ...replies },
  });
  t.after(() => s.close());
  return s;
}

const isOpen = (s) => s.page.evaluate(() => document.getElementById('custom-form').getAttribute('data-open') === '1');
const addCalls = async (s, name = 'add_custom_reminder') => (await s.calls()).filter((c) => c.name === name).map((c) => c.args);
const settle = (s) => s.page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
// Waits until the form has finished unfolding and the pool has stopped scrolling it into view,
// so that a click lands where it aims and not on what the scroll moves under the pointer.
const atRest = (s) => s.page.evaluate(() => new Promise((resolve) => {
  const form = document.getElementById('custom-form');
  const panel = document.getElementById('pool-panel');
  let last = panel.scrollTop;
  let still = 0;
  (function frame() {
    if (panel.scrollTop === last) still += 1;
    else {
      still = 0;
      last = panel.scrollTop;
    }
    if (form.style.height === '' && still >= 10) resolve();
    else requestAnimationFrame(frame);
  })();
}));

async function addReminder(s, title, sub = '') {
  // The add button is clicked once the form the last add closed has finished folding, which
  // moves the button: a click aimed while it moves may land beside it.
  await atRest(s);
  if (!(await isOpen(s))) await s.page.click('#add-custom-btn');
  await atRest(s);
  await s.page.fill('#custom-title', title);
  await s.page.fill('#custom-sub', sub);
  await s.page.click('#custom-save');
  // The native side's reply decides whether the form closes: once it has come, it has.
  await s.page.waitForFunction(() => !customSavePending);
}

test('the key: lower case, one "_" per run of what is neither letter nor number, none at the ends', async (t) => {
  const s = await open(t);
  const rows = [
    ['Telefoon wegleggen', 'telefoon_wegleggen'],
    ['  Telefoon   wegleggen!!  ', 'telefoon_wegleggen'],
    ['...Stand -- up, now?!', 'stand_up_now'],
    ['Café crème', 'café_crème'],
    ['ÉÇÂ Ñandú', 'éçâ_ñandú'],
    ['Drink 2 glasses', 'drink_2_glasses'],
    ['2025', '2025'],
    ['Tea ☕ time 🙂', 'tea_time'],
    ['🙂🙂', ''],
    // a combining accent is a mark, not a letter: it becomes "_"
    ['Cafe\u0301 time', 'cafe_time'],
    ['e\u0301e\u0301', 'e_e'],
    ['!!!', ''],
    ['a_b__c', 'a_b_c'],
    ['ĲSBERG İstanbul', 'ĳsberg_i_stanbul'],
    // the final sigma of Greek lower-cases as the Unicode rule says
    ['ΟΔΟΣ ΣΟΦΊΑ', 'οδος_σοφία'],
    ['שתה מים', 'שתה_מים'],
    ['水を飲む', '水を飲む'],
    ['Ⅻ ½ ٣', 'ⅻ_½_٣'],
    ['<img src=x onerror=alert(1)>', 'img_src_x_onerror_alert_1'],
    ['line\nbreak\ttab', 'line_break_tab'],
  ];
  for (const [title, slug] of rows) {
    assert.equal(await s.page.evaluate((x) => customSlug(x), title), slug, JSON.stringify(title));
  }
});

test('the same title again takes "_2", then "_3"; a title that slugs to nothing is a "reminder"; a freed key is reused', async (t) => {
  const s = await open(t);
  for (const title of ['Telefoon wegleggen', 'telefoon WEGLEGGEN', 'Telefoon wegleggen!', '!!!', '?!?', '🙂', 'Reminder',
    ' - ', 'water']) {
    await addReminder(s, title);
  }
  assert.deepEqual((await addCalls(s)).map((a) => a.name), [
    'custom_telefoon_wegleggen', 'custom_telefoon_wegleggen_2', 'custom_telefoon_wegleggen_3', 'custom_reminder',
    'custom_reminder_2', 'custom_reminder_3', 'custom_reminder_4', 'custom_reminder_5', 'custom_water',
  ]);
  // The titles stay as typed; only the key is made up.
  assert.deepEqual((await addCalls(s)).slice(3, 6).map((a) => a.title), ['!!!', '?!?', '🙂']);
  // Every key so made passes the page's own loader at the next start.
  const keys = (await addCalls(s)).map((a) => a.name);
  assert.ok(await s.page.evaluate((list) => list.every(isUsableCustomKey), keys));
  // Deleting frees its key for the next reminder of that title.
  await s.page.evaluate(() => deleteCustomReminder('custom_telefoon_wegleggen_2'));
  await settle(s);
  await addReminder(s, 'Telefoon wegleggen');
  assert.equal((await addCalls(s)).pop().name, 'custom_telefoon_wegleggen_2');
  assert.deepEqual(s.errors, []);
});

test('adding: the command with trimmed texts and the default subtitle, then catalogue, active list, pool and a closed form', async (t) => {
  const s = await open(t);
  await s.page.click('#add-custom-btn');
  await atRest(s);
  assert.equal(await isOpen(s), true);
  assert.equal(await s.page.evaluate(() => document.activeElement.id), 'custom-title', 'the title has the focus');
  assert.equal(await s.page.isDisabled('#custom-save'), true, 'disabled while empty');
  assert.equal(await s.page.textContent('#custom-save'), 'Add');
  await s.page.fill('#custom-title', '  Stretch legs  ');
  assert.equal(await s.page.isDisabled('#custom-save'), false);
  await s.page.click('#custom-interval');
  await s.page.click('#custom-save');
  await settle(s);
  assert.deepEqual(await addCalls(s), [{ name: 'custom_stretch_legs', title: 'Stretch legs', subtitle: 'Your own reminder.', interval: 2700 }]);
  const state = await s.page.evaluate(() => ({
    entry: allReminders.find((r) => r.key === 'custom_stretch_legs'),
    last: activeKeys[activeKeys.length - 1],
    interval: defaultIntervals.custom_stretch_legs,
    sticker: !!document.querySelector('#pool-grid .sticker[data-key="custom_stretch_legs"]'),
    row: document.querySelector('#active-list .r-row[data-key="custom_stretch_legs"] .r-name')?.textContent,
    open: document.getElementById('custom-form').getAttribute('data-open'),
  }));
  assert.deepEqual({ ...state.entry }, { key: 'custom_stretch_legs', name: 'Stretch legs', sub: '', color: '#D5A021', icon: 'sparkles' });
  assert.equal(state.last, 'custom_stretch_legs');
  assert.equal(state.interval, 2700);
  assert.equal(state.sticker, true);
  assert.equal(state.row, 'Stretch legs');
  assert.equal(state.open, '');
  assert.deepEqual(s.errors, []);
});

test('editing keeps the key and the on/off state, takes the new texts and interval, and labels the button Save', async (t) => {
  const saved = JSON.stringify({
    reminder_enabled: { water: true },
    custom_reminders: [
      { key: 'custom_tea', title: 'Tea', subtitle: 'Your own reminder.', interval: 600, enabled: false },
      { key: 'custom_plants', title: 'Water the plants', subtitle: 'Before they wilt', interval: 0, enabled: true },
      { key: 'custom_no_title', title: '', subtitle: 'Je eigen herinnering.', interval: 7200, enabled: true },
    ],
  });
  const s = await open(t, { saved });
  await s.page.waitForFunction(() => allReminders.some((r) => r.key === 'custom_no_title'));
  const fields = () => s.page.evaluate(() => ({
    title: document.getElementById('custom-title').value,
    sub: document.getElementById('custom-sub').value,
    interval: document.getElementById('custom-interval').textContent,
    save: document.getElementById('custom-save').textContent,
  }));
  await s.page.evaluate(() => openCustomForm('custom_tea'));
  assert.deepEqual(await fields(), { title: 'Tea', sub: '', interval: 'Every 10 min', save: 'Save' }, 'the English default shows empty');
  // Another reminder's pencil while open: filled anew.
  await s.page.evaluate(() => openCustomForm('custom_plants'));
  assert.deepEqual(await fields(), { title: 'Water the plants', sub: 'Before they wilt', interval: 'Every 30 min', save: 'Save' });
  await s.page.evaluate(() => openCustomForm('custom_no_title'));
  assert.deepEqual(await fields(), { title: 'no title', sub: 'Je eigen herinnering.', interval: 'Every 120 min', save: 'Save' },
    'a default of another language shows as if typed');

  await s.page.evaluate(() => openCustomForm('custom_tea'));
  await atRest(s);
  await s.page.fill('#custom-title', 'Green tea, no sugar');
  await s.page.fill('#custom-sub', ' Hot ');
  await s.page.click('#custom-interval');
  await s.page.press('#custom-sub', 'Enter');
  await settle(s);
  assert.deepEqual(await addCalls(s, 'update_custom_reminder'),
    [{ name: 'custom_tea', title: 'Green tea, no sugar', subtitle: 'Hot', interval: 900 }]);
  const after = await s.page.evaluate(() => ({
    entry: { ...allReminders.find((r) => r.key === 'custom_tea') },
    active: activeKeys.includes('custom_tea'),
    interval: defaultIntervals.custom_tea,
    sticker: document.querySelector('#pool-grid .sticker[data-key="custom_tea"] .sticker-name').textContent,
    save: document.getElementById('custom-save').textContent,
    editing: editingKey,
  }));
  assert.equal(after.entry.name, 'Green tea, no sugar');
  assert.equal(after.entry.sub, 'Hot');
  assert.equal(after.active, false, 'stays inactive');
  assert.equal(after.interval, 900);
  assert.equal(after.sticker, 'Green tea, no sugar');
  assert.equal(after.save, 'Add');
  assert.equal(after.editing, null);
  assert.deepEqual(await addCalls(s), [], 'no new reminder');
  // A built-in key never opens the form for editing.
  await s.page.evaluate(() => openCustomForm('water'));
  assert.deepEqual(await fields(), { title: '', sub: '', interval: 'Every 30 min', save: 'Add' });
  assert.deepEqual(s.errors, []);
});

test('a rejected add or update leaves the form open with its contents and the lists unchanged', async (t) => {
  const saved = JSON.stringify({ reminder_enabled: {}, custom_reminders: [{ key: 'custom_tea', title: 'Tea', subtitle: 'x', interval: 600, enabled: true }] });
  const s = await open(t, { saved, replies: { add_custom_reminder: { reject: 'disk full' }, update_custom_reminder: { reject: 'disk full' } } });
  await s.page.waitForFunction(() => allReminders.some((r) => r.key === 'custom_tea'));
  const snapshot = () => s.page.evaluate(() => JSON.stringify([allReminders, activeKeys, defaultIntervals]));
  const before = await snapshot();
  await addReminder(s, 'Walk', 'Around the block');
  assert.equal(await isOpen(s), true);
  assert.equal(await s.page.inputValue('#custom-title'), 'Walk');
  assert.equal(await s.page.inputValue('#custom-sub'), 'Around the block');
  assert.equal(await snapshot(), before);
  await s.page.evaluate(() => openCustomForm('custom_tea'));
  await atRest(s);
  await s.page.fill('#custom-title', 'Chai');
  await s.page.click('#custom-save');
  await settle(s);
  assert.equal(await isOpen(s), true);
  assert.equal(await s.page.textContent('#custom-save'), 'Save', 'still editing');
  assert.equal(await snapshot(), before);
  // It can be tried again once the native side answers.
  await s.setReply('update_custom_reminder', null);
  await s.page.click('#custom-save');
  await settle(s);
  assert.equal(await isOpen(s), false);
  assert.equal(await s.page.evaluate(() => allReminders.find((r) => r.key === 'custom_tea').name), 'Chai');
  assert.deepEqual(s.errors, []);
});

test('the preview follows every keystroke; Enter on an empty title does nothing; Escape, cancel and the add button close', async (t) => {
  const s = await open(t);
  const preview = () => s.page.evaluate(() => {
    const title = document.getElementById('cp-title');
    return [title.textContent, title.classList.contains('empty'), document.getElementById('cp-sub').textContent,
      document.getElementById('custom-save').disabled];
  });
  await s.page.click('#add-custom-btn');
  await atRest(s);
  assert.deepEqual(await preview(), ['e.g. Put your phone away', true, 'Your own reminder.', true]);
  await s.page.locator('#custom-title').pressSequentially('  Po');
  assert.deepEqual(await preview(), ['Po', false, 'Your own reminder.', false]);
  await s.page.fill('#custom-title', '   ');
  assert.deepEqual(await preview(), ['e.g. Put your phone away', true, 'Your own reminder.', true], 'blank counts as empty');
  await s.page.press('#custom-title', 'Enter');
  await settle(s);
  assert.deepEqual(await addCalls(s), []);
  assert.equal(await isOpen(s), true);
  await s.page.fill('#custom-sub', ' second ');
  assert.equal((await preview())[2], 'second');
  await s.page.press('#custom-sub', 'Escape');
  assert.equal(await isOpen(s), false);
  // Fields keep their contents until the next opening fills them.
  assert.equal(await s.page.inputValue('#custom-sub'), ' second ');

  for (const close of [
    () => s.page.press('#custom-title', 'Escape'),
    () => s.page.press('#custom-sub', 'Escape'),
    () => s.page.click('#custom-cancel'),
    () => s.page.click('#add-custom-btn'),
  ]) {
    if (!(await isOpen(s))) await s.page.click('#add-custom-btn');
    await atRest(s);
    assert.equal(await isOpen(s), true);
    await close();
    assert.equal(await isOpen(s), false);
  }
  await s.page.click('#add-custom-btn');
  assert.equal(await s.page.inputValue('#custom-sub'), '', 'a new opening starts empty');
  assert.deepEqual(s.errors, []);
});

test('the interval chip steps through the interval list and from 7200 back to 15 seconds', async (t) => {
  const s = await open(t);
  await s.page.click('#add-custom-btn');
  await atRest(s);
  const labels = [];
  for (let i = 0; i < 12; i++) {
    await s.page.click('#custom-interval');
    labels.push(await s.page.textContent('#custom-interval'));
  }
  assert.deepEqual(labels, ['Every 45 min', 'Every 60 min', 'Every 90 min', 'Every 120 min', 'Every 15 sec', 'Every 5 min',
    'Every 10 min', 'Every 15 min', 'Every 20 min', 'Every 25 min', 'Every 30 min', 'Every 45 min']);
  // A value off the list (larger than all) returns to 15; one between steps to the next above it.
  const steps = await s.page.evaluate(() => [9999, 1000, 14, 'abc'].map((v) => {
    document.getElementById('custom-interval').setAttribute('data-secs', String(v));
    stepCustomInterval();
    return Number(document.getElementById('custom-interval').getAttribute('data-secs'));
  }));
  assert.deepEqual(steps, [15, 1200, 15, 2700]);
});

test('texts at the field limits, with emoji, marks, right-to-left text, markup characters and pasted line breaks stay text', async (t) => {
  const s = await open(t);
  await s.page.click('#add-custom-btn');
  await atRest(s);
  // Typed past the limit: the field stops at 40 (and 60) UTF-16 units, as the browser counts.
  await s.page.locator('#custom-title').pressSequentially('x'.repeat(45));
  assert.equal((await s.page.inputValue('#custom-title')).length, 40);
  await s.page.locator('#custom-sub').pressSequentially('y'.repeat(65));
  assert.equal((await s.page.inputValue('#custom-sub')).length, 60);

  const title = '<b>&"Hi"</b> 🙂 e\u0301 שלום';
  const sub = "It's <i>me</i> & you";
  await s.page.fill('#custom-title', title);
  await s.page.fill('#custom-sub', sub);
  // Text inserted the way a paste inserts it: a one-line field keeps no line break.
  await s.page.evaluate(() => {
    const el = document.getElementById('custom-sub');
    el.focus();
    el.setSelectionRange(el.value.length, el.value.length);
    document.execCommand('insertText', false, ' two\nlines');
  });
  const pasted = await s.page.inputValue('#custom-sub');
  const shown = await s.page.evaluate(() => [document.getElementById('cp-title').textContent,
    document.getElementById('cp-sub').textContent, document.querySelectorAll('#custom-preview b, #custom-preview i').length]);
  assert.equal(shown[0], title);
  assert.equal(shown[1], pasted.trim());
  assert.ok(pasted.startsWith(sub) && !pasted.includes('\n'), JSON.stringify(pasted));
  assert.equal(shown[2], 0, 'no markup in the preview');
  await s.page.click('#custom-save');
  await settle(s);
  const [args] = await addCalls(s);
  assert.equal(args.title, title);
  assert.equal(args.subtitle, pasted.trim());
  assert.equal(args.name, 'custom_b_hi_b_e_שלום');
  const drawn = await s.page.evaluate((key) => ({
    sticker: document.querySelector(`#pool-grid .sticker[data-key="${key}"] .sticker-name`).textContent,
    row: document.querySelector(`#active-list .r-row[data-key="${key}"] .r-name`).textContent,
    markup: document.querySelectorAll('#pool-grid b, #active-list b, #pool-grid i:not(.ti), #active-list i:not(.ti)').length,
  }), args.name);
  assert.equal(drawn.sticker, title);
  assert.equal(drawn.row, title);
  assert.equal(drawn.markup, 0);
  assert.deepEqual(s.errors, []);
});

test('deleting the reminder whose edit form is open closes the form; deleting another one leaves it open', async (t) => {
  const saved = JSON.stringify({
    reminder_enabled: {},
    custom_reminders: [
      { key: 'custom_tea', title: 'Tea', subtitle: '', interval: 600, enabled: true },
      { key: 'custom_plants', title: 'Plants', subtitle: '', interval: 600, enabled: false },
    ],
  });
  // [reminder being edited, reminder deleted, form open afterwards]
  const cases = [['custom_tea', 'custom_tea', false], ['custom_tea', 'custom_plants', true]];
  for (const [edited, deleted, stays] of cases) {
    const s = await open(t, { saved });
    await s.page.waitForFunction(() => allReminders.some((r) => r.key === 'custom_plants'));
    const press = (sel) => s.page.evaluate((x) => document.querySelector(x).click(), sel);
    await press(`#pool-grid .sticker[data-key="${edited}"] .sticker-edit`);
    await atRest(s);
    await s.page.fill('#custom-title', 'Green tea');
    await press(`#pool-grid .sticker[data-key="${deleted}"] .sticker-del`);
    await s.page.waitForFunction((k) => !allReminders.some((r) => r.key === k), deleted);
    const state = await s.page.evaluate(() => ({ open: customFormIsOpen(), editing: editingKey,
      save: document.getElementById('custom-save').textContent }));
    assert.deepEqual(state, stays ? { open: true, editing: edited, save: 'Save' } : { open: false, editing: null, save: 'Add' },
      `${edited} edited, ${deleted} deleted`);
    assert.deepEqual(await addCalls(s, 'update_custom_reminder'), []);
    assert.deepEqual(s.errors, []);
    await s.close();
  }
});
