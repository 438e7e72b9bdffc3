// The progress view: the day block and its ordering, today's details, the week bars and their
// labels, the day arithmetic across month, year and daylight-saving changes, and bad records.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { setLocalTime, dayText } = require('./lib/settings_clock');
const { startPages, openSettings } = require('./lib/settings_page');

let pages;
before(async () => {
  pages = await startPages();
});
after(async () => {
  await pages.stop();
});

const ONBOARDED = { wempo_onboarded: '1' };
const TODAY = [2025, 3, 14]; // a Friday
const day = (done) => ({ done, snoozed: {}, skipped: {} });

// Opens the page in a language with the clock on 14 March 2025 at the given hour, shows the
// progress view from the given replies and reads back what it drew.
async function progressWith(t, { lang = 'en', hour = 10, days = {}, lastDone = {}, tracking, saved = '' } = {}) {
  const s = await openSettings(pages, {
    storage: { ...ONBOARDED, wempo_lang: lang },
    clock: true,
    replies: { get_saved_settings: saved },
  });
  t.after(() => s.close());
  await showWith(s, { hour, days, lastDone, tracking });
  return s;
}

// Shows the view again on the same page from new replies.
async function showWith(s, { hour = 10, days = {}, lastDone = {}, tracking } = {}) {
  await s.setReply('get_tracking', tracking !== undefined ? tracking : JSON.stringify({ today: dayText(...TODAY), days }));
  await s.setReply('get_last_done', lastDone);
  await setLocalTime(s.page, ...TODAY, hour);
  await s.page.evaluate(() => showProgress());
}

function readView(s) {
  return s.page.evaluate(() => {
    const el = (id) => document.getElementById(id);
    return {
      shown: !el('progress-view').classList.contains('hidden'),
      icon: el('day-block-ico').className,
      iconColor: el('day-block-ico').style.color,
      head: el('day-block-head').textContent,
      sub: el('day-block-sub').textContent,
      detailsHidden: el('stats-details').classList.contains('hidden'),
      detailsLabel: el('stats-details-label').textContent,
      details: [...document.querySelectorAll('#today-stats-list .stat-row')].map((r) => ({
        name: r.querySelector('.stat-name').textContent,
        num: r.querySelector('.stat-num.done').textContent,
        lbl: r.querySelector('.stat-lbl').textContent,
        icon: r.querySelector('i').className,
      })),
      week: [...document.querySelectorAll('#week-stats-list .week-row')].map((r) => ({
        label: r.querySelector('.week-day').innerText,
        width: r.querySelector('.week-fill').style.width,
        total: r.querySelector('.week-total').textContent,
      })),
    };
  });
}

test('stableIndex follows its worked examples', async (t) => {
  const s = await openSettings(pages, { storage: ONBOARDED });
  t.after(() => s.close());
  const rows = [
    // seed, length, expected; a length of 2^32 shows the hash itself
    ['abc', 2 ** 32, 96354],
    ['abc', 3, 0],
    ['2025-03-14early', 2 ** 32, 1485382050],
    ['2025-03-14early', 3, 0],
    ['', 3, 0],
    // wraps around 2^32 rather than growing without bound
    ['zzzzzzzzzzzzzzzzzzzz', 2 ** 32, [...'zzzzzzzzzzzzzzzzzzzz'].reduce((h, c) => (h * 31 + c.charCodeAt(0)) % 2 ** 32, 0)],
    // counted in UTF-16 code units: an emoji is two
    ['\u{1F600}', 2 ** 32, ((0xd83d * 31) + 0xde00) % 2 ** 32],
  ];
  for (const [seed, length, want] of rows) {
    assert.equal(await s.page.evaluate(([a, b]) => stableIndex(a, b), [seed, length]), want, `${seed} / ${length}`);
  }
  assert.deepEqual(s.errors, []);
});

test('the day block leads with the most done, then the latest done, then the catalogue', async (t) => {
  const later = Date.UTC(2025, 2, 14, 9, 0);
  const earlier = later - 60000;
  const rows = [
    { what: 'equal counts: the later last-done time leads', done: { water: 3, ogen: 3 },
      lastDone: { water: earlier, ogen: later }, lead: 'ogen' },
    { what: 'equal counts, no times (after a restart): the catalogue order', done: { ogen: 3, water: 3 },
      lastDone: {}, lead: 'water' },
    { what: 'a higher count beats a later time', done: { water: 2, nek: 5 },
      lastDone: { water: later }, lead: 'nek' },
    { what: 'a key without a time counts as time 0', done: { knipperen: 1, helderheid: 1 },
      lastDone: { helderheid: 1 }, lead: 'helderheid' },
    { what: 'a key outside the catalogue comes after every catalogue key', done: { custom_gone: 4, snacken: 4 },
      lastDone: {}, lead: 'snacken' },
    { what: 'keys equal in all three keep the record order', done: { custom_b_thing: 2, custom_a_thing: 2 },
      lastDone: {}, lead: 'custom_b_thing' },
    { what: 'zero and non-numbers do not count', done: { water: 0, ogen: 'x', lopen: 1 },
      lastDone: {}, lead: 'lopen' },
  ];
  const s = await progressWith(t);
  for (const row of rows) {
    await showWith(s, { days: { [dayText(...TODAY)]: day(row.done) }, lastDone: row.lastDone });
    const view = await readView(s);
    const expected = await s.page.evaluate(([key, done]) => {
      const texts = dayblockTexts();
      const builtIn = Object.prototype.hasOwnProperty.call(texts.heads, key) && !key.startsWith('custom_');
      const name = reminderMeta(key).name;
      return texts.heads[builtIn ? key : 'custom'].replace('{count}', timesLabel(done[key])).replace('{title}', name);
    }, [row.lead, row.done]);
    assert.equal(view.head, expected, row.what);
    assert.equal(view.detailsHidden, false, row.what);
    assert.equal(view.detailsLabel, 'Details', row.what);
    assert.deepEqual(s.errors, [], row.what);
  }
});

test('a leading reminder: built-in, custom and deleted custom heads, icons and the chosen second line', async (t) => {
  const today = dayText(...TODAY);
  const saved = JSON.stringify({
    reminder_enabled: {},
    custom_reminders: [{ key: 'custom_tea', title: 'Tea {count} & <b>', subtitle: '', interval: 900, enabled: false }],
  });
  const rows = [
    { done: { ogen: 3 }, head: 'You gave your eyes a break 3 times today.', icon: 'ti-eye', subKey: 'ogen' },
    { done: { water: 1 }, head: "You've had water once today.", icon: 'ti-droplet', subKey: 'water' },
    // the count is filled in first, so a title holding the placeholder keeps it as typed
    { done: { custom_tea: 1 }, head: 'You did "Tea {count} & <b>" once today.', icon: 'ti-sparkles', subKey: 'custom' },
    { done: { custom_old_green_tea: 7 }, head: 'You did "old green tea" 7 times today.', icon: 'ti-sparkles',
      subKey: 'custom', accent: true },
    // a key the page does not know, without the custom prefix, is named after itself
    { done: { mystery_key: 2 }, head: 'You did "mystery key" 2 times today.', icon: 'ti-sparkles', subKey: 'custom',
      accent: true },
  ];
  const s = await progressWith(t, { saved });
  for (const row of rows) {
    await showWith(s, { days: { [today]: day(row.done) } });
    const view = await readView(s);
    const lead = Object.keys(row.done)[0];
    const sub = await s.page.evaluate(([k, seed]) => {
      const list = dayblockTexts().subs[k];
      return list[stableIndex(seed, list.length)];
    }, [row.subKey, today + lead]);
    assert.equal(view.head, row.head);
    assert.equal(view.sub, sub);
    assert.ok(view.icon.split(' ').includes(row.icon) && view.icon.includes('day-block-ico'), view.icon);
    if (row.accent) assert.equal(view.iconColor, 'var(--accent)');
    assert.equal(await s.page.evaluate(() => document.querySelector('#day-block-head b')), null, 'text, not markup');
    assert.deepEqual(s.errors, []);
  }
});

test('a day without done popups: the early pair before 15:00, the late pair from 15:00, the same pair on reopening', async (t) => {
  const s = await progressWith(t);
  for (const [hour, period, icon] of [[9, 'early', 'ti-sun'], [14, 'early', 'ti-sun'], [15, 'late', 'ti-moon'], [23, 'late', 'ti-moon']]) {
    await showWith(s, { hour, days: { [dayText(...TODAY)]: day({}), [dayText(...TODAY, 1)]: day({ water: 3 }) } });
    const view = await readView(s);
    const pair = await s.page.evaluate(([seed, p]) => {
      const list = dayblockTexts()[p === 'late' ? 'zeroLate' : 'zeroEarly'];
      return list[stableIndex(seed, list.length)];
    }, [dayText(...TODAY) + period, period]);
    assert.deepEqual([view.head, view.sub], pair, `${hour}:00`);
    assert.ok(view.icon.split(' ').includes(icon), view.icon);
    assert.equal(view.iconColor, 'var(--accent)');
    assert.equal(view.detailsHidden, true, 'no details button on an empty day');
    assert.deepEqual(view.details, []);
    await s.page.evaluate(() => showProgress());
    const again = await readView(s);
    assert.deepEqual([again.head, again.sub], pair, 'reopened in the same period');
  }
});

test("today's details: counts high to low, equal counts in record order whatever their last-done times", async (t) => {
  const s = await progressWith(t, {
    days: { [dayText(...TODAY)]: day({ polsen: 2, nek: 5, kaak: 2, custom_gone_now: 1, water: 0 }) },
    lastDone: { kaak: Date.UTC(2025, 2, 14, 9), polsen: 1 },
  });
  const view = await readView(s);
  assert.deepEqual(view.details.map((d) => [d.name, d.num, d.lbl]), [
    ['Neck stretch', '5', 'done'], ['Wrists', '2', 'done'], ['Relax jaw', '2', 'done'], ['gone now', '1', 'done'],
  ]);
  assert.ok(view.details[3].icon.includes('ti-sparkles'));
  // Every opening folds the details; the button unfolds and folds them.
  const state = () => s.page.evaluate(() => [detailsOpen, document.getElementById('today-stats-wrap').classList.contains('open'),
    document.getElementById('stats-details').classList.contains('open')]);
  assert.deepEqual(await state(), [false, false, false]);
  await s.page.click('#stats-details');
  assert.deepEqual(await state(), [true, true, true]);
  await s.page.click('#stats-details');
  assert.deepEqual(await state(), [false, false, false]);
  await s.page.click('#stats-details');
  await s.page.evaluate(() => showProgress());
  assert.deepEqual(await state(), [false, false, false], 'folded again at the next opening');
  assert.deepEqual(s.errors, []);
});

test('the week: bars against the largest day (at least 1), totals of done only, today first', async (t) => {
  const rows = [
    { what: 'one day of 4', days: { [dayText(...TODAY, 2)]: day({ water: 3, ogen: 1 }) },
      widths: ['0%', '0%', '100%', '0%', '0%', '0%', '0%'], totals: [0, 0, 4, 0, 0, 0, 0] },
    { what: 'no done popups at all', days: { [dayText(...TODAY)]: { done: {}, snoozed: { water: 4 }, skipped: { ogen: 2 } } },
      widths: ['0%', '0%', '0%', '0%', '0%', '0%', '0%'], totals: [0, 0, 0, 0, 0, 0, 0] },
    { what: 'rounded to whole per cent, halves up', days: {
      [dayText(...TODAY)]: day({ water: 8 }), [dayText(...TODAY, 1)]: day({ water: 1 }),
      [dayText(...TODAY, 3)]: day({ water: 5, lopen: 0 }), [dayText(...TODAY, 6)]: day({ ogen: 3 }),
      [dayText(...TODAY, 7)]: day({ ogen: 99 }) },
      widths: ['100%', '13%', '0%', '63%', '0%', '0%', '38%'], totals: [8, 1, 0, 5, 0, 0, 3] },
  ];
  const s = await progressWith(t);
  for (const row of rows) {
    await showWith(s, { days: row.days });
    const view = await readView(s);
    assert.deepEqual(view.week.map((w) => w.width), row.widths, row.what);
    assert.deepEqual(view.week.map((w) => w.total), row.totals.map((n) => `${n} done`), row.what);
  }
});

test('week labels in Dutch, English and Spanish: today, yesterday, then dates with every word capitalised', async (t) => {
  const rows = {
    nl: ['Vandaag', 'Gisteren', 'Wo 12 Mrt', 'Di 11 Mrt', 'Ma 10 Mrt', 'Zo 9 Mrt', 'Za 8 Mrt'],
    en: ['Today', 'Yesterday', 'Wed 12 Mar', 'Tue 11 Mar', 'Mon 10 Mar', 'Sun 9 Mar', 'Sat 8 Mar'],
    es: ['Hoy', 'Ayer', 'Mié, 12 Mar', 'Mar, 11 Mar', 'Lun, 10 Mar', 'Dom, 9 Mar', 'Sáb, 8 Mar'],
  };
  const s = await progressWith(t);
  for (const [lang, labels] of Object.entries(rows)) {
    await s.page.evaluate((l) => { setLang(l); applyLanguage(); }, lang);
    const view = await readView(s);
    assert.deepEqual(view.week.map((w) => w.label), labels, lang);
  }
});

test('dateOffset steps back over month ends, year ends, leap days and daylight-saving changes', async (t) => {
  const s = await openSettings(pages, { storage: ONBOARDED, clock: true });
  t.after(() => s.close());
  const rows = [
    // local wall time [y, m, d, h, min], then the seven day texts
    [[2025, 3, 1, 0, 5], ['2025-03-01', '2025-02-28', '2025-02-27', '2025-02-26', '2025-02-25', '2025-02-24', '2025-02-23']],
    [[2024, 3, 1, 23, 55], ['2024-03-01', '2024-02-29', '2024-02-28', '2024-02-27', '2024-02-26', '2024-02-25', '2024-02-24']],
    [[2026, 1, 1, 0, 0], ['2026-01-01', '2025-12-31', '2025-12-30', '2025-12-29', '2025-12-28', '2025-12-27', '2025-12-26']],
    // the clocks go forward at 02:00 on 30 March 2025 and back at 03:00 on 26 October 2025 here
    [[2025, 3, 31, 0, 30], ['2025-03-31', '2025-03-30', '2025-03-29', '2025-03-28', '2025-03-27', '2025-03-26', '2025-03-25']],
    [[2025, 3, 30, 3, 30], ['2025-03-30', '2025-03-29', '2025-03-28', '2025-03-27', '2025-03-26', '2025-03-25', '2025-03-24']],
    [[2025, 10, 26, 23, 59], ['2025-10-26', '2025-10-25', '2025-10-24', '2025-10-23', '2025-10-22', '2025-10-21', '2025-10-20']],
    [[2025, 10, 27, 0, 0], ['2025-10-27', '2025-10-26', '2025-10-25', '2025-10-24', '2025-10-23', '2025-10-22', '2025-10-21']],
  ];
  for (const [[y, m, d, h, min], want] of rows) {
    await setLocalTime(s.page, y, m, d, h, min);
    assert.deepEqual(await s.page.evaluate(() => [0, 1, 2, 3, 4, 5, 6].map(dateOffset)), want, `${y}-${m}-${d} ${h}:${min}`);
  }
  // The week rows on the day after the spring change read the right weekdays.
  await setLocalTime(s.page, 2025, 3, 31, 0, 30);
  await s.page.evaluate(() => { setLang('en'); showProgress(); });
  const labels = await s.page.evaluate(() => [...document.querySelectorAll('.week-day')].map((e) => e.innerText));
  assert.deepEqual(labels, ['Today', 'Yesterday', 'Sat 29 Mar', 'Fri 28 Mar', 'Thu 27 Mar', 'Wed 26 Mar', 'Tue 25 Mar']);
  assert.deepEqual(s.errors, []);
});

test('a statistics reply that is empty, not JSON or of the wrong shape draws an empty day and never throws', async (t) => {
  const today = dayText(...TODAY);
  const rows = [
    ['empty text', ''],
    ['not JSON', '{"days": {'],
    ['a JSON array', '[1,2,3]'],
    ['null', 'null'],
    ['days as a number', '{"today":"x","days":5}'],
    ['today as a list', JSON.stringify({ days: { [today]: [1, 2] } })],
    ['done as a string', JSON.stringify({ days: { [today]: { done: 'water' } } })],
    ['a day without done', JSON.stringify({ days: { [today]: { snoozed: { water: 2 } } } })],
    ['a rejection', { reject: 'boom' }],
  ];
  const s = await progressWith(t);
  for (const [what, tracking] of rows) {
    await showWith(s, { tracking });
    const view = await readView(s);
    assert.equal(view.shown, true, what);
    assert.equal(view.detailsHidden, true, what);
    assert.ok(view.icon.includes('ti-sun'), what);
    assert.equal(view.week.length, 7, what);
    assert.deepEqual(view.week.map((w) => w.width), Array(7).fill('0%'), what);
    assert.deepEqual(s.errors, [], what);
  }
  // Unknown keys among known ones: drawn with their key names; a failed get_last_done only
  // drops the time tie-break.
  await showWith(s, {
    days: { [today]: day({ 'zz top': 2, water: 2, '<img src=x>': 1 }), junk: 'x', [dayText(...TODAY, 1)]: null },
    lastDone: { reject: 'no times' },
  });
  const view = await readView(s);
  assert.equal(view.head, "You've had water 2 times today.");
  // The block orders by the catalogue, the details keep the record's order.
  assert.deepEqual(view.details.map((d) => d.name), ['zz top', 'Drink water', '<img src=x>']);
  assert.deepEqual(view.week.map((w) => w.total)[0], '5 done');
  assert.equal(await s.page.evaluate(() => document.querySelector('#today-stats-list img')), null);
  assert.deepEqual(s.errors, []);
});

test('the sidebar button queries before it shows; the back button returns home; a language change redraws', async (t) => {
  const s = await openSettings(pages, {
    storage: { ...ONBOARDED, wempo_lang: 'en' },
    clock: true,
    replies: { get_tracking: JSON.stringify({ today: '', days: {} }), get_last_done: {} },
  });
  t.after(() => s.close());
  await setLocalTime(s.page, ...TODAY, 16);
  await s.page.evaluate(() => { window.__bridgeCalls.length = 0; });
  await s.page.click('#nav-progress');
  await s.page.waitForFunction(() => !document.getElementById('progress-view').classList.contains('hidden'));
  assert.deepEqual((await s.commandNames()).filter((n) => n.startsWith('get_t') || n === 'get_last_done'),
    ['get_tracking', 'get_last_done']);
  const head = await s.page.textContent('#day-block-head');
  assert.equal(head, 'Quiet day.');
  const sub = await s.page.textContent('#day-block-sub');
  await s.page.evaluate(() => { setLang('es'); applyLanguage(); });
  assert.equal(await s.page.textContent('#day-block-head'), 'Día tranquilo.');
  const esSub = await s.page.evaluate(() => {
    const list = dayblockTexts().zeroLate;
    return list[stableIndex(dateOffset(0) + 'late', list.length)][1];
  });
  assert.equal(await s.page.textContent('#day-block-sub'), esSub, 'the same pair, in Spanish');
  assert.notEqual(esSub, sub);
  assert.equal(await s.page.innerText('.week-day'), 'Hoy');
  // Each opening starts at the top of the view, with today's block in sight.
  await s.setReply('get_tracking', JSON.stringify({ today: '', days: {
    [dayText(...TODAY)]: day({ water: 1, ogen: 2, houding: 3, lopen: 4, adem: 5, nek: 6, kaak: 7 }) } }));
  await s.page.evaluate(() => showProgress().then(() => setDetailsOpen(true)));
  await s.page.waitForFunction(() => {
    const v = document.getElementById('progress-view');
    v.scrollTop = v.scrollHeight;
    return v.scrollTop > 100;
  });
  // Read at once, while the folding details still give the view its height.
  assert.equal(await s.page.evaluate(() => showProgress().then(() => document.getElementById('progress-view').scrollTop)), 0);
  await s.page.click('#stats-back');
  assert.equal(await s.page.evaluate(() => document.getElementById('progress-view').classList.contains('hidden')), true);
  assert.equal(await s.page.evaluate(() => document.getElementById('home-view').classList.contains('hidden')), false);
  assert.deepEqual(s.errors, []);
});

// What a screen reader is given: each figure one row named by its label and its number, the
// rows of a list reached with its arrows, and Details saying whether it is open.
test('the figures are labelled rows of two lists, one Tab stop each; Details says whether it is open', async (t) => {
  const s = await progressWith(t, { days: { [dayText(...TODAY)]: day({ water: 12, ogen: 3 }), [dayText(2025, 3, 10)]: day({ adem: 2 }) } });
  const names = await s.page.evaluate(() => ({
    today: [...document.querySelectorAll('#today-stats-list [role="listitem"]')].map((r) => r.getAttribute('aria-label')),
    week: [...document.querySelectorAll('#week-stats-list [role="listitem"]')].map((r) => r.getAttribute('aria-label')),
    hiddenParts: [...document.querySelectorAll('.stat-row > *, .week-row > *')].every((c) => c.getAttribute('aria-hidden') === 'true'),
  }));
  assert.deepEqual(names.today, ['Drink water: 12 done', '20-20-20 eyes: 3 done']);
  assert.deepEqual(names.week, ['Today: 15 done', 'Yesterday: 0 done', 'Wednesday 12 March: 0 done',
    'Tuesday 11 March: 0 done', 'Monday 10 March: 2 done', 'Sunday 9 March: 0 done', 'Saturday 8 March: 0 done']);
  assert.equal(names.hiddenParts, true);

  // Folded, today's rows take no focus; Details opens them and says so.
  const details = () => s.page.evaluate(() => [document.getElementById('stats-details').getAttribute('aria-expanded'),
    document.getElementById('today-stats-wrap').inert]);
  assert.deepEqual(await details(), ['false', true]);
  await s.page.focus('#stats-details');
  await s.page.keyboard.press('Enter');
  assert.deepEqual(await details(), ['true', false]);
  assert.equal(await s.page.evaluate(() => document.activeElement.id), 'stats-details');
  await s.page.keyboard.press('Tab');
  assert.equal(await s.page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Drink water: 12 done');
  await s.page.keyboard.press('ArrowDown');
  assert.equal(await s.page.evaluate(() => document.activeElement.getAttribute('aria-label')), '20-20-20 eyes: 3 done');
  await s.page.keyboard.press('Tab');
  await s.page.keyboard.press('End');
  assert.equal(await s.page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'Saturday 8 March: 0 done');
  assert.deepEqual(s.errors, []);
});
