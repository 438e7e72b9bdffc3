// Reminder choice: the interval chip, activation and deactivation with their command order,
// deleting a custom reminder, the snooze marks, the info card, and outside text shown as text.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { settingsPages, settle, callsOf, clearCalls, drawn, domClick, spy, spied } = require('./lib/settings_helpers');


const env = settingsPages();
const open = (opts = {}) => env.open({ clear: true, ...opts });

const commands = async (s) => (await s.calls()).map((c) => [c.name, c.args]);

test('interval labels and the chip stepping through the choices', async () => {
  const s = await open();
  try {
    const labels = await s.page.evaluate(() => [15, 30, 59, 60, 90, 2000, 7200].map(unitLabel));
    assert.deepEqual(labels, ['15 sec', '30 sec', '59 sec', '1 min', '2 min', '33 min', '120 min']);
    // [stored seconds, next seconds, next label]
    const steps = [[7200, 15, 'Every 15 sec'], [5400, 7200, 'Every 120 min'], [2000, 2700, 'Every 45 min'],
      [10000, 15, 'Every 15 sec'], [15, 300, 'Every 5 min'], [0, 15, 'Every 15 sec']];
    for (const [from, to, label] of steps) {
      await s.page.evaluate((secs) => { defaultIntervals.water = secs; renderActiveList(); }, from);
      await clearCalls(s);
      await domClick(s.page, '#active-list .r-row[data-key="water"] .r-int');
      await settle(s.page);
      const chip = await s.page.evaluate(() => {
        const c = document.querySelector('#active-list .r-row[data-key="water"] .r-int');
        return [Number(c.dataset.secs), c.textContent, defaultIntervals.water];
      });
      const expectFrom = from === 0 ? 1800 : from;
      assert.deepEqual(chip, from === 0 ? [2700, 'Every 45 min', 2700] : [to, label, to], `from ${expectFrom}`);
      assert.deepEqual(await commands(s), [['set_interval', { name: 'water', interval: from === 0 ? 2700 : to }]]);
    }
    // A refused set_interval: the chip shows the stored interval again.
    await s.setReply('set_interval', { reject: 'bad' });
    await s.setReply('get_saved_settings', JSON.stringify({ reminder_enabled: { ogen: true }, reminder_intervals: { ogen: 900 } }));
    await domClick(s.page, '#active-list .r-row[data-key="ogen"] .r-int');
    await settle(s.page);
    assert.deepEqual(await s.page.evaluate(() => {
      const c = document.querySelector('#active-list .r-row[data-key="ogen"] .r-int');
      return [c.dataset.secs, c.textContent, defaultIntervals.ogen];
    }), ['900', 'Every 15 min', 900]);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('activating a built-in resets its interval and sends it before switching it on; the new row slides in', async () => {
  const s = await open();
  try {
    await s.page.evaluate(() => { defaultIntervals.knipperen = 600; });
    await domClick(s.page, '#pool-grid .sticker[data-key="knipperen"]');
    // A second click while the first waits does nothing: the key is already in the list.
    await domClick(s.page, '#pool-grid .sticker[data-key="knipperen"]');
    await settle(s.page);
    assert.deepEqual(await commands(s), [
      ['set_interval', { name: 'knipperen', interval: 1200 }],
      ['toggle_reminder', { name: 'knipperen', enabled: true }],
      ['get_snoozed_reminders', {}],
    ]);
    const d = await drawn(s.page);
    assert.deepEqual(d.rows, ['water', 'ogen', 'houding', 'lopen', 'adem', 'knipperen']);
    assert.ok(d.used.includes('knipperen'));
    const entering = await s.page.evaluate(() =>
      [...document.querySelectorAll('#active-list .r-row.enter')].map((r) => r.dataset.key));
    assert.deepEqual(entering, ['knipperen']);
    assert.equal(await s.page.evaluate(() => document.querySelector('.r-row[data-key="knipperen"] .r-int').textContent),
      'Every 20 min');

    // A click on an active sticker does nothing.
    await clearCalls(s);
    await domClick(s.page, '#pool-grid .sticker[data-key="water"]');
    await settle(s.page);
    assert.deepEqual(await commands(s), []);
    assert.equal(await s.page.evaluate(() => getComputedStyle(document.querySelector('.sticker[data-key="water"]')).pointerEvents),
      'none');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('a custom reminder is switched on alone; a refusal stops there and the stored state is drawn', async () => {
  const tea = (enabled) => JSON.stringify({
    reminder_enabled: { water: true },
    custom_reminders: [{ key: 'custom_tea', title: 'Tea', subtitle: '', interval: 900, enabled }],
  });
  const s = await open({ replies: { get_saved_settings: tea(false) } });
  try {
    await domClick(s.page, '#pool-grid .sticker[data-key="custom_tea"]');
    await settle(s.page);
    assert.deepEqual((await commands(s)).slice(0, 1), [['toggle_reminder', { name: 'custom_tea', enabled: true }]]);
    assert.equal(await s.page.evaluate(() => defaultIntervals.custom_tea), 900);
    await s.setReply('get_saved_settings', tea(true));

    // Refused set_interval: toggle_reminder is not sent; the page reads the state back.
    for (const [refused, key, sent] of [['set_interval', 'nek', ['set_interval']],
      ['toggle_reminder', 'kaak', ['set_interval', 'toggle_reminder']]]) {
      await s.setReply('set_interval', null);
      await s.setReply(refused, { reject: 'no' });
      await clearCalls(s);
      await domClick(s.page, `#pool-grid .sticker[data-key="${key}"]`);
      await settle(s.page);
      const names = (await commands(s)).map(([n]) => n);
      assert.deepEqual(names.slice(0, sent.length + 2), [...sent, 'get_saved_settings', 'get_autostart'], refused);
      assert.deepEqual((await drawn(s.page)).rows, ['water', 'custom_tea'], refused);
      assert.ok(!(await s.page.evaluate((k) => activeKeys.includes(k), key)), refused);
      await s.setReply(refused, null);
    }
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('two quick clicks on remove switch off once, 300 ms later; the last removal shows the hint', async () => {
  const s = await open();
  try {
    await s.page.evaluate(() => { activeKeys = ['water']; renderPool(); renderActiveList(); });
    await clearCalls(s);
    await domClick(s.page, '.r-row[data-key="water"] .r-x');
    await domClick(s.page, '.r-row[data-key="water"] .r-x');
    assert.equal(await s.page.evaluate(() => document.querySelector('.r-row[data-key="water"]').className), 'r-row leaving');
    await s.page.clock.runFor(299);
    assert.deepEqual(await commands(s), []);
    await s.page.clock.runFor(1);
    await settle(s.page);
    assert.deepEqual(await callsOf(s, 'toggle_reminder'), [{ name: 'toggle_reminder', args: { name: 'water', enabled: false } }]);
    await s.page.clock.runFor(1000);
    await settle(s.page);
    assert.equal((await callsOf(s, 'toggle_reminder')).length, 1);
    const hint = await s.page.evaluate(() => {
      const e = document.querySelector('#active-list .r-empty');
      return e && [e.className, e.textContent, document.querySelectorAll('#active-list > *').length];
    });
    assert.deepEqual(hint, ['r-empty enter', 'Click a sticker on the left to start.', 1]);
    assert.deepEqual((await drawn(s.page)).used, []);
    assert.equal(await s.page.evaluate(() => defaultIntervals.water), 1800, 'the interval stays');
    // Activating one again slides its row in.
    await domClick(s.page, '#pool-grid .sticker[data-key="ogen"]');
    await settle(s.page);
    assert.equal(await s.page.evaluate(() => document.querySelector('.r-row[data-key="ogen"]').className), 'r-row enter');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('deleting an active custom reminder: row folds, sticker pops, lists change only after the native side agrees', async () => {
  const stored = JSON.stringify({
    reminder_enabled: { water: true },
    custom_reminders: [{ key: 'custom_tea', title: 'Tea', subtitle: '', interval: 900, enabled: true }],
  });
  const s = await open({ replies: { get_saved_settings: stored } });
  try {
    await clearCalls(s);
    await s.setReply('remove_reminder', { reject: 'busy' });
    await domClick(s.page, '.sticker[data-key="custom_tea"] .sticker-del');
    const classes = await s.page.evaluate(() => [
      document.querySelector('.r-row[data-key="custom_tea"]').classList.contains('leaving'),
      document.querySelector('.sticker[data-key="custom_tea"]').classList.contains('popping-out'),
    ]);
    assert.deepEqual(classes, [true, true]);
    await s.page.clock.runFor(180);
    await settle(s.page);
    assert.deepEqual((await commands(s)).slice(0, 3).map(([n]) => n), ['remove_reminder', 'get_saved_settings', 'get_autostart']);
    // Refused: the stored state is read back and drawn, sticker and row with it.
    assert.ok(await s.page.evaluate(() => activeKeys.includes('custom_tea') && !!findReminder('custom_tea')));
    assert.ok(await s.page.evaluate(() => !document.querySelector('.sticker[data-key="custom_tea"]').classList.contains('popping-out')));
    assert.ok(await s.page.evaluate(() => !document.querySelector('.r-row[data-key="custom_tea"]').classList.contains('leaving')));

    await s.setReply('remove_reminder', null);
    await domClick(s.page, '.sticker[data-key="custom_tea"] .sticker-del');
    assert.ok(await s.page.evaluate(() => activeKeys.includes('custom_tea')), 'still active until the reply');
    await s.page.clock.runFor(180);
    await settle(s.page);
    const after = await s.page.evaluate(() => [activeKeys.includes('custom_tea'), !!findReminder('custom_tea'),
      'custom_tea' in defaultIntervals]);
    assert.deepEqual(after, [false, false, false]);
    const d = await drawn(s.page);
    assert.ok(!d.rows.includes('custom_tea') && !d.stickers.includes('custom_tea'));
    // No toggle_reminder for a deletion.
    assert.deepEqual((await callsOf(s, 'toggle_reminder')), []);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('the edit button opens the custom form without activating; the info button of an active sticker still works', async () => {
  const s = await open();
  try {
    await s.page.evaluate(() => {
      allReminders.push({ key: 'custom_tea', name: 'Tea', sub: '', color: '#D5A021', icon: 'sparkles' });
      renderPool();
    });
    await spy(s.page, ['openCustomForm']);
    await domClick(s.page, '.sticker[data-key="custom_tea"] .sticker-edit');
    await domClick(s.page, '.sticker[data-key="water"] .sticker-info');
    await settle(s.page);
    assert.deepEqual(await spied(s.page), [['openCustomForm', 'custom_tea']]);
    assert.deepEqual(await commands(s), []);
    assert.equal(await s.page.evaluate(() => currentInfoKey), 'water');
    assert.equal(await s.page.evaluate(() =>
      getComputedStyle(document.querySelector('.sticker.used .sticker-info')).pointerEvents), 'auto');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('snooze marks follow the native side every 3 s while shown; a click clears the snooze', async () => {
  const s = await open({ replies: { get_snoozed_reminders: '["ogen"]' } });
  try {
    const marks = () => s.page.evaluate(() => [...document.querySelectorAll('#active-list .r-row')]
      .filter((r) => r.querySelector('.r-snooze').style.display !== 'none').map((r) => r.dataset.key));
    assert.deepEqual(await marks(), ['ogen']);
    await s.setReply('get_snoozed_reminders', '["water","adem"]');
    assert.deepEqual(await marks(), ['ogen'], 'until the next refresh');
    await s.page.clock.runFor(3000);
    await settle(s.page);
    assert.deepEqual(await marks(), ['water', 'adem']);
    assert.deepEqual(await s.page.evaluate(() => [...snoozedSet]), ['water', 'adem']);

    await clearCalls(s);
    await s.setReply('get_snoozed_reminders', '["adem"]');
    await domClick(s.page, '.r-row[data-key="water"] .r-snooze');
    await settle(s.page);
    assert.deepEqual((await commands(s)).map(([n, a]) => [n, a.name]),
      [['unsnooze_reminder', 'water'], ['get_snoozed_reminders', undefined]]);
    assert.deepEqual(await marks(), ['adem']);

    // Unreadable or refused: nothing counts as snoozed.
    for (const bad of ['not json', { reject: 'x' }, '{"water":1}']) {
      await s.setReply('get_snoozed_reminders', bad);
      await s.page.evaluate(() => refreshSnoozeIndicators());
      await settle(s.page);
      assert.deepEqual(await marks(), [], JSON.stringify(bad));
    }
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('the info card: steps, why, recommendation, activate button, and its four ways to close', async () => {
  const s = await open();
  try {
    const card = () => s.page.evaluate(() => ({
      open: !document.getElementById('info-overlay').classList.contains('hidden'),
      key: currentInfoKey,
      name: document.getElementById('info-name').textContent,
      icon: document.getElementById('info-ico').className,
      how: document.getElementById('info-how-block').classList.contains('hidden') ? null
        : [...document.querySelectorAll('#info-how li')].map((li) => [li.querySelector('b').textContent, li.textContent]),
      why: document.getElementById('info-why').textContent.length > 0,
      rec: document.getElementById('info-recommended').textContent,
      activate: !document.getElementById('info-activate').classList.contains('hidden'),
    }));
    await domClick(s.page, '.sticker[data-key="ogen"] .sticker-info');
    const ogen = await card();
    assert.equal(ogen.open, true);
    assert.equal(ogen.icon, 'ti ti-eye');
    assert.equal(ogen.how.length, 3);
    assert.deepEqual(ogen.how[0], ['Every 20 minutes', 'Every 20 minutes — look away from your screen.']);
    assert.equal(ogen.rec, 'Recommended: every 20 min');
    assert.equal(ogen.activate, false, 'ogen is active');
    assert.equal(ogen.why, true);

    await s.page.keyboard.press('Escape');
    assert.equal((await card()).open, false);

    await domClick(s.page, '.sticker[data-key="snacken"] .sticker-info');
    const snacken = await card();
    assert.deepEqual([snacken.how, snacken.rec, snacken.activate], [null, 'Recommended: every 120 min', true]);
    // A click on the card stays; a click on the backdrop closes.
    await s.page.mouse.click(525, 320);
    assert.equal((await card()).open, true);
    await s.page.mouse.click(20, 20);
    assert.deepEqual([(await card()).open, (await card()).key], [false, null]);

    // Escape belongs to the tour while it is open.
    await domClick(s.page, '.sticker[data-key="nek"] .sticker-info');
    await s.page.evaluate(() => document.getElementById('tour').classList.remove('hidden'));
    await s.page.keyboard.press('Escape');
    assert.equal((await card()).open, true);
    await s.page.evaluate(() => document.getElementById('tour').classList.add('hidden'));
    await domClick(s.page, '#info-close');
    assert.equal((await card()).open, false);

    // Activate: the reminder is switched on and the card closes.
    await domClick(s.page, '.sticker[data-key="polsen"] .sticker-info');
    await clearCalls(s);
    await domClick(s.page, '#info-activate');
    await settle(s.page);
    assert.equal((await card()).open, false);
    assert.deepEqual((await commands(s)).slice(0, 2).map(([n]) => n), ['set_interval', 'toggle_reminder']);
    assert.ok((await drawn(s.page)).rows.includes('polsen'));
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('a custom title or subtitle that looks like markup is shown as typed, on sticker and row', async () => {
  const title = '<img src=x onerror="window.__owned=1">&amp; "q" \'s\'';
  const record = JSON.stringify({
    reminder_enabled: { water: true },
    custom_reminders: [{ key: 'custom_x', title, subtitle: '<b>sub</b>', interval: 600, enabled: true }],
  });
  const s = await open({ replies: { get_saved_settings: record } });
  try {
    await s.page.clock.runFor(500);
    const shown = await s.page.evaluate(() => ({
      sticker: document.querySelector('.sticker[data-key="custom_x"] .sticker-name').textContent,
      row: document.querySelector('.r-row[data-key="custom_x"] .r-name').textContent,
      imgs: document.querySelectorAll('#pool-grid img, #active-list img').length,
      owned: window.__owned,
      sub: findReminder('custom_x').sub,
    }));
    assert.deepEqual(shown, { sticker: title, row: title, imgs: 0, owned: undefined, sub: '<b>sub</b>' });
    const escaped = await s.page.evaluate(() => [escapeHtml(`a&b<c>d"e'f`), escapeHtml('plain — é'), escapeHtml(42),
      escapeHtml('&amp;')]);
    assert.deepEqual(escaped, ['a&amp;b&lt;c&gt;d&quot;e&#39;f', 'plain — é', '42', '&amp;amp;']);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});
