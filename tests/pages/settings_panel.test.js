// The settings panel: chip stepping with stored values on and off the lists, the volume words,
// the switches and their dependent rows, the autostart and dark-theme reply rules, the preview
// button, the language detection and the language cycle.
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

const ONBOARDED = { wempo_onboarded: '1' };

async function open(t, { lang = 'en', saved = '', replies = {}, clock = false, platform } = {}) {
  const s = await openSettings(pages, {
    storage: { ...ONBOARDED, wempo_lang: lang },
    clock,
    platform,
    replies: { get_saved_settings: saved, ...replies },
  });
  t.after(() => s.close());
  await s.page.evaluate(() => showCenter('settings'));
  return s;
}

const chipText = (s, id) => s.page.textContent(`#${id}`);
const commandsNamed = async (s, name) => (await s.calls()).filter((c) => c.name === name).map((c) => c.args);

// Each chip: a stored record, what it shows, the texts and values of the clicks that follow.
// The away-after and volume chips are clicked with their switches on.
const CHIP_ROWS = [
  { chip: 'setting-duration', command: 'set_popup_duration', arg: 'secs', cases: [
    { saved: null, shown: '5 sec', steps: [[8, '8 sec'], [10, '10 sec'], [3, '3 sec'], [5, '5 sec']] },
    { saved: { popup_duration: 3 }, shown: '3 sec', steps: [[5, '5 sec']] },
    { saved: { popup_duration: 7 }, shown: '7 sec', steps: [[3, '3 sec'], [5, '5 sec']] },
    { saved: { popup_duration: 0 }, shown: '5 sec', steps: [[8, '8 sec']] },
    { saved: { popup_duration: 60 }, shown: '60 sec', steps: [[3, '3 sec']] },
  ] },
  { chip: 'setting-position', command: 'set_popup_position', arg: 'position', cases: [
    { saved: null, shown: 'Top right', steps: [['top-left', 'Top left'], ['bottom-right', 'Bottom right'],
      ['bottom-left', 'Bottom left'], ['top-right', 'Top right']] },
    { saved: { popup_position: 'Linksonder' }, shown: 'Bottom left', steps: [['top-right', 'Top right']] },
    { saved: { popup_position: 'Rechtsboven' }, shown: 'Top right', steps: [['top-left', 'Top left']] },
    { saved: { popup_position: 'bottom-right' }, shown: 'Bottom right', steps: [['bottom-left', 'Bottom left']] },
    { saved: { popup_position: 'middle' }, shown: 'Top right', steps: [['top-left', 'Top left']] },
    { saved: { popup_position: '' }, shown: 'Top right', steps: [['top-left', 'Top left']] },
  ] },
  { chip: 'setting-size', command: 'set_popup_size', arg: 'size', cases: [
    { saved: null, shown: 'Medium', steps: [['large', 'Large'], ['small', 'Small'], ['medium', 'Medium']] },
    { saved: { popup_size: 'small' }, shown: 'Small', steps: [['medium', 'Medium']] },
    { saved: { popup_size: 'huge' }, shown: 'Medium', steps: [['large', 'Large']] },
    { saved: { popup_size: '' }, shown: 'Medium', steps: [['large', 'Large']] },
  ] },
  { chip: 'setting-snooze', command: 'set_snooze_duration', arg: 'minutes', cases: [
    { saved: null, shown: '5 min', steps: [[10, '10 min'], [2, '2 min'], [5, '5 min']] },
    { saved: { snooze_duration: 2 }, shown: '2 min', steps: [[5, '5 min']] },
    { saved: { snooze_duration: 0 }, shown: '5 min', steps: [[10, '10 min']] },
    { saved: { snooze_duration: 30 }, shown: '30 min', steps: [[2, '2 min']] },
  ] },
  { chip: 'setting-idle-min', command: 'set_idle_minutes', arg: 'minutes', cases: [
    { saved: null, shown: '5 min', steps: [[10, '10 min'], [15, '15 min'], [3, '3 min'], [5, '5 min']] },
    { saved: { idle_minutes: 20 }, shown: '20 min', steps: [[3, '3 min']] },
    { saved: { idle_minutes: 0 }, shown: '5 min', steps: [[10, '10 min']] },
  ] },
  { chip: 'setting-volume', command: 'set_sound_volume', arg: 'volume', cases: [
    { saved: null, shown: 'Medium', steps: [[1.0, 'Loud'], [0.25, 'Soft'], [0.5, 'Medium']] },
    { saved: { sound_volume: 0.7 }, shown: 'Medium', steps: [[1.0, 'Loud']] },
    { saved: { sound_volume: 0.3 }, shown: 'Soft', steps: [[1.0, 'Loud']] },
    { saved: { sound_volume: 0.25 }, shown: 'Soft', steps: [[0.5, 'Medium']] },
    { saved: { sound_volume: 0.8 }, shown: 'Loud', steps: [[1.0, 'Loud'], [0.25, 'Soft']] },
    { saved: { sound_volume: 1 }, shown: 'Loud', steps: [[0.25, 'Soft']] },
    { saved: { sound_volume: 0.0 }, shown: 'Medium', steps: [[1.0, 'Loud']] },
  ] },
];

test('every chip steps through its list; stored values on and off the list step as they should', async (t) => {
  // Round n puts the n-th case of every chip into one stored record, so one page serves them all.
  const rounds = Math.max(...CHIP_ROWS.map((row) => row.cases.length));
  for (let n = 0; n < rounds; n++) {
    const cases = CHIP_ROWS.filter((row) => row.cases[n]).map((row) => [row, row.cases[n]]);
    const record = Object.assign({}, ...cases.map(([, c]) => c.saved || {}));
    const s = await open(t, { saved: Object.keys(record).length ? JSON.stringify(record) : '' });
    await s.page.click('#setting-sound');
    await s.page.click('#setting-idle');
    for (const [row, c] of cases) {
      const what = `${row.chip} stored ${JSON.stringify(c.saved)}`;
      assert.equal(await chipText(s, row.chip), c.shown, what);
      for (const [, text] of c.steps) {
        await s.page.click(`#${row.chip}`);
        assert.equal(await chipText(s, row.chip), text, what);
      }
      assert.deepEqual(await commandsNamed(s, row.command), c.steps.map(([v]) => ({ [row.arg]: v })), what);
    }
    assert.deepEqual(s.errors, [], `round ${n}`);
    await s.close();
  }
});

test('the volume word: 0.3 or less soft, 0.8 or more loud, medium between', async (t) => {
  const s = await open(t);
  const rows = [[0, 'vol.soft'], [0.25, 'vol.soft'], [0.3, 'vol.soft'], [0.30001, 'vol.medium'], [0.5, 'vol.medium'],
    [0.7999, 'vol.medium'], [0.8, 'vol.loud'], [1, 'vol.loud']];
  for (const [volume, key] of rows) {
    assert.equal(await s.page.evaluate((v) => volumeKeyFor(v), volume), key, String(volume));
  }
  for (const [lang, words] of [['nl', ['Zacht', 'Medium', 'Hard']], ['es', ['Bajo', 'Medio', 'Alto']]]) {
    const shown = await s.page.evaluate((l) => {
      setLang(l);
      return [0.25, 0.5, 1.0].map((v) => { setVolumeValue(v); return document.getElementById('setting-volume').textContent; });
    }, lang);
    assert.deepEqual(shown, words, lang);
  }
});

test('normalizePos keeps the four corners, maps the old Dutch names and turns anything else into top-right', async (t) => {
  const s = await open(t);
  const rows = [['top-right', 'top-right'], ['top-left', 'top-left'], ['bottom-right', 'bottom-right'],
    ['bottom-left', 'bottom-left'], ['Rechtsboven', 'top-right'], ['Linksboven', 'top-left'],
    ['Rechtsonder', 'bottom-right'], ['Linksonder', 'bottom-left'], ['linksonder', 'top-right'],
    ['Top-Left', 'top-right'], ['', 'top-right'], ['toString', 'top-right'], ['__proto__', 'top-right']];
  for (const [stored, want] of rows) {
    assert.equal(await s.page.evaluate((v) => normalizePos(v), stored), want, stored);
  }
});

test('the switches send their commands; dependent rows dim until their switch is on and take no clicks meanwhile', async (t) => {
  const s = await open(t);
  const dimmed = () => s.page.evaluate(() => ['setting-idle-min', 'setting-volume'].map((id) =>
    document.getElementById(id).closest('.sv-row').classList.contains('disabled')));
  assert.deepEqual(await dimmed(), [true, true], 'both start dimmed');
  // A dimmed chip takes no click: the pointer lands on nothing that listens.
  const box = await s.page.locator('#setting-volume').boundingBox();
  await s.page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  assert.equal(await chipText(s, 'setting-volume'), 'Medium');
  assert.deepEqual(await commandsNamed(s, 'set_sound_volume'), []);

  const rows = [
    ['setting-sound', 'set_sound'], ['setting-idle', 'set_idle_pause'], ['setting-fullscreen', 'set_fullscreen_pause'],
    ['setting-autostart', 'set_autostart'], ['setting-darkmode', 'set_dark_mode'],
  ];
  for (const [id, command] of rows) {
    await s.page.click(`#${id}`);
    await s.page.click(`#${id}`);
    assert.deepEqual(await commandsNamed(s, command), [{ enabled: true }, { enabled: false }], id);
    assert.deepEqual(await s.page.getAttribute(`#${id}`, 'class'), 's-toggle off', id);
  }
  await s.page.click('#setting-sound');
  assert.deepEqual(await dimmed(), [true, false], 'sound on undims the volume row at once');
  await s.page.click('#setting-idle');
  assert.deepEqual(await dimmed(), [false, false]);
  await s.page.click('#setting-volume');
  assert.equal(await chipText(s, 'setting-volume'), 'Loud');
  await s.page.click('#setting-sound');
  assert.deepEqual(await dimmed(), [false, true]);
  assert.deepEqual(s.errors, []);
});

test('autostart: a true reply turns it on; after a rejected change every switch shows the stored state again', async (t) => {
  for (const [reply, want] of [[true, 's-toggle on'], [false, 's-toggle off'], [{ reject: 'no' }, 's-toggle off'], ['yes', 's-toggle off']]) {
    const s = await open(t, { replies: { get_autostart: reply } });
    await s.page.waitForFunction(() => true);
    assert.equal(await s.page.getAttribute('#setting-autostart', 'class'), want, JSON.stringify(reply));
    await s.close();
  }
  const s = await open(t, { replies: { set_autostart: { reject: 'registry refused' }, set_sound: { reject: 'x' },
    set_idle_pause: { reject: 'x' } } });
  await s.page.click('#setting-autostart');
  await s.page.waitForFunction(() => document.getElementById('setting-autostart').classList.contains('off'));
  assert.deepEqual(await commandsNamed(s, 'set_autostart'), [{ enabled: true }]);
  await s.page.click('#setting-sound');
  await s.page.click('#setting-idle');
  await s.page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
  assert.equal(await s.page.getAttribute('#setting-sound', 'class'), 's-toggle off', 'rejected: stored state');
  assert.equal(await s.page.getAttribute('#setting-idle', 'class'), 's-toggle off', 'rejected: stored state');
  assert.deepEqual(s.errors, []);
});

test('the dark theme follows the switch only after set_dark_mode replies', async (t) => {
  const s = await open(t, { replies: { set_dark_mode: { reject: 'x' } } });
  await s.page.click('#setting-darkmode');
  await s.page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
  assert.equal(await s.page.getAttribute('#setting-darkmode', 'class'), 's-toggle off', 'rejected: stored state');
  assert.equal(await s.page.evaluate(() => document.body.classList.contains('dark')), false, 'rejected: old theme');
  await s.setReply('set_dark_mode', null);
  // A reply held back: the theme waits for it.
  await s.page.evaluate(() => {
    const real = window.__WEMPO__.invoke_command;
    window.__release = null;
    window.__WEMPO__.invoke_command = (name, args) => {
      if (name !== 'set_dark_mode') return real(name, args);
      return new Promise((resolve) => { window.__release = () => resolve(real(name, args)); });
    };
  });
  await s.page.click('#setting-darkmode'); // on again (the refusal showed it off), reply held
  assert.equal(await s.page.evaluate(() => document.body.classList.contains('dark')), false, 'before the reply');
  await s.page.evaluate(() => window.__release());
  await s.page.waitForFunction(() => document.body.classList.contains('dark'));
  assert.deepEqual(s.errors, []);
});

test('stored switches: dark, sound, away and full screen on; false, missing or wrong values leave them off', async (t) => {
  const saved = JSON.stringify({ dark_mode: true, sound_enabled: true, idle_pause: true, fullscreen_pause: true,
    popup_duration: 8, popup_position: 'bottom-left', popup_size: 'large', snooze_duration: 10, idle_minutes: 15,
    sound_volume: 1.0 });
  const s = await open(t, { saved });
  await s.page.waitForFunction(() => document.body.classList.contains('dark'));
  const state = await s.page.evaluate(() => ({
    switches: ['setting-darkmode', 'setting-sound', 'setting-idle', 'setting-fullscreen', 'setting-autostart']
      .map((id) => document.getElementById(id).className),
    dimmed: [...document.querySelectorAll('#settings-view .sv-row.disabled')].map((r) => r.textContent.trim()),
    chips: ['setting-duration', 'setting-position', 'setting-size', 'setting-snooze', 'setting-idle-min', 'setting-volume']
      .map((id) => document.getElementById(id).textContent),
  }));
  assert.deepEqual(state.switches, ['s-toggle on', 's-toggle on', 's-toggle on', 's-toggle on', 's-toggle off']);
  assert.ok(!state.dimmed.some((text) => /Away after|Sound volume/.test(text)), state.dimmed.join('|'));
  assert.deepEqual(state.chips, ['8 sec', 'Bottom left', 'Large', '10 min', '15 min', 'Loud']);
  const commands = await s.commandNames();
  assert.ok(!commands.some((n) => /^set_(sound|dark_mode|idle|popup|snooze|fullscreen)/.test(n)), 'loading sends none of them');
  assert.deepEqual(s.errors, []);
  await s.close();

  const off = await open(t, { saved: JSON.stringify({ dark_mode: false, sound_enabled: false, popup_duration: 3 }) });
  await off.page.waitForFunction(() => document.getElementById('setting-duration').textContent === '3 sec');
  assert.equal(await off.page.evaluate(() => document.body.classList.contains('dark')), false);
  assert.equal(await off.page.getAttribute('#setting-sound', 'class'), 's-toggle off');
});

const SWITCHES = ['setting-sound', 'setting-autostart', 'setting-idle', 'setting-fullscreen', 'setting-schedule',
                  'setting-darkmode'];

// What a screen reader is given for each switch: found as a check box (the role the desktop's
// accessibility bridge passes on with its state) by its row's label, on or off.
async function switchesAsRead(s) {
  const out = [];
  for (const id of SWITCHES) {
    const label = (await s.page.textContent(`#${id}-name`)).trim();
    const found = s.page.getByRole('checkbox', { name: label, exact: true });
    out.push({ id, label, found: await found.evaluateAll((els) => els.map((el) => el.id)),
               checked: await found.first().getAttribute('aria-checked'),
               on: (await s.page.getAttribute(`#${id}`, 'class')) === 's-toggle on' });
  }
  return out;
}

test('each switch is a check box named by its row in every language, and says whether it is on', async (t) => {
  const labels = {};
  for (const lang of ['nl', 'en', 'es']) {
    const s = await open(t, { lang, saved: JSON.stringify({ sound_enabled: true, dark_mode: true }),
                              replies: { get_autostart: true, set_idle_pause: { reject: 'no' } } });
    await s.page.waitForFunction(() => document.body.classList.contains('dark'));
    await s.page.waitForFunction(() => document.getElementById('setting-autostart').classList.contains('on'));
    const stored = await switchesAsRead(s);
    for (const r of stored) {
      assert.ok(r.label.length > 0, `${lang} ${r.id}: a label`);
      assert.deepEqual(r.found, [r.id], `${lang}: "${r.label}" names ${r.id} alone`);
    }
    assert.deepEqual(stored.map((r) => r.checked),
                     ['true', 'true', 'false', 'false', 'false', 'true'], `${lang}: the stored states`);
    labels[lang] = stored.map((r) => r.label);

    // A click turns a switch's state over; a refused change shows the stored states again.
    await s.page.click('#setting-sound');
    await s.page.click('#setting-fullscreen');
    const clicked = await switchesAsRead(s);
    assert.deepEqual(clicked.map((r) => r.checked), ['false', 'true', 'false', 'true', 'false', 'true'], lang);
    for (const r of clicked) assert.equal(r.checked, String(r.on), `${lang} ${r.id}: the state read matches the look`);
    await s.page.click('#setting-idle');
    await s.page.waitForFunction(() => document.getElementById('setting-sound').classList.contains('on'));
    const refused = await switchesAsRead(s);
    assert.deepEqual(refused.map((r) => r.checked), ['true', 'true', 'false', 'false', 'false', 'true'], lang);
    for (const r of refused) assert.equal(r.checked, String(r.on), `${lang} ${r.id}: the state read matches the look`);
    assert.deepEqual(s.errors, []);
    await s.close();
  }
  assert.notDeepEqual(labels.nl, labels.en, 'the names follow the language');
  assert.notDeepEqual(labels.en, labels.es, 'the names follow the language');
});

test('the preview button sends test_popup, is disabled for 1500 ms, and ignores a rejection', async (t) => {
  for (const reply of [null, { reject: 'busy' }]) {
    const s = await open(t, { clock: true, replies: { test_popup: reply } });
    await s.page.click('#test-popup-btn');
    assert.equal(await s.page.isDisabled('#test-popup-btn'), true);
    assert.deepEqual((await s.calls()).filter((c) => c.name === 'test_popup').length, 1);
    await s.page.clock.runFor(1499);
    assert.equal(await s.page.isDisabled('#test-popup-btn'), true, 'still disabled at 1499 ms');
    await s.page.clock.runFor(1);
    assert.equal(await s.page.isDisabled('#test-popup-btn'), false, 'enabled at 1500 ms');
    assert.deepEqual(s.errors, [], JSON.stringify(reply));
    await s.close();
  }
});

test('detectLang: the stored language, else the webview language when it is one of the three, else English', async (t) => {
  const s = await open(t);
  const rows = [
    ['es', 'nl-NL', 'es'], ['nl', 'en-US', 'nl'], ['en', 'es', 'en'],
    [null, 'nl-NL', 'nl'], [null, 'ES-es', 'es'], [null, 'en', 'en'], [null, 'fr-FR', 'en'], [null, '', 'en'],
    ['fr', 'nl-BE', 'nl'], ['EN', 'de', 'en'], [null, 'nld', 'en'],
  ];
  for (const [stored, tag, want] of rows) {
    const got = await s.page.evaluate(([st, tg]) => {
      Object.defineProperty(navigator, 'language', { get: () => tg, configurable: true });
      if (st === null) localStorage.removeItem('wempo_lang');
      else localStorage.setItem('wempo_lang', st);
      return detectLang();
    }, [stored, tag]);
    assert.equal(got, want, `${stored} / ${tag}`);
  }
  // At start the detected language is made current and stored.
  const es = await openSettings(pages, { storage: { ...ONBOARDED, wempo_lang: 'es' } });
  t.after(() => es.close());
  assert.equal(await es.page.evaluate(() => [getLang(), document.documentElement.lang, localStorage.getItem('wempo_lang')].join()), 'es,es,es');
  assert.equal(await es.page.textContent('#setting-language'), 'Español');
  assert.equal(await es.page.textContent('#sec-popup .sv-label'), 'Aviso');
});

test('the language cycle nl → en → es → nl relabels the page, an open info card and the custom form', async (t) => {
  const s = await open(t, { lang: 'nl' });
  await s.page.evaluate(() => openInfoCard('water'));
  await s.page.evaluate(() => openCustomForm());
  const read = () => s.page.evaluate(() => ({
    lang: getLang(),
    htmlLang: document.documentElement.lang,
    stored: localStorage.getItem('wempo_lang'),
    chip: document.getElementById('setting-language').textContent,
    title: document.querySelector('#settings-view .sv-title').textContent,
    duration: document.getElementById('setting-duration').textContent,
    position: document.getElementById('setting-position').textContent,
    save: document.getElementById('custom-save').textContent,
    interval: document.getElementById('custom-interval').textContent,
    preview: document.getElementById('cp-sub').textContent,
    card: document.getElementById('info-overlay').innerText,
  }));
  const rows = [
    { lang: 'en', chip: 'English', title: 'Settings', duration: '5 sec', position: 'Top right', save: 'Add',
      interval: 'Every 30 min', preview: 'Your own reminder.', card: /Drink water/ },
    { lang: 'es', chip: 'Español', title: 'Ajustes', duration: '5 seg', position: 'Arriba derecha', save: 'Añadir',
      interval: 'Cada 30 min', preview: 'Tu propio recordatorio.', card: /Beber agua/ },
    { lang: 'nl', chip: 'Nederlands', title: 'Instellingen', duration: '5 sec', position: 'Rechtsboven', save: 'Toevoegen',
      interval: 'Elke 30 min', preview: 'Je eigen herinnering.', card: /Water drinken/ },
  ];
  for (const row of rows) {
    // The open card covers the panel, so the row is clicked from the page itself.
    await s.page.evaluate(() => document.getElementById('setting-language').click());
    await s.page.waitForFunction((l) => document.documentElement.lang === l, row.lang);
    const got = await read();
    assert.equal(got.lang, row.lang);
    assert.equal(got.stored, row.lang);
    for (const k of ['chip', 'title', 'duration', 'position', 'save', 'interval', 'preview']) assert.equal(got[k], row[k], `${row.lang} ${k}`);
    assert.match(got.card, row.card, `${row.lang} info card`);
  }
  assert.deepEqual((await commandsNamed(s, 'set_language')).slice(-3), [{ lang: 'en' }, { lang: 'es' }, { lang: 'nl' }]);
  assert.deepEqual(s.errors, []);
});

test('the sign-in row names sign-in on Linux and Windows on Windows, in each language', async (t) => {
  const LABELS = {
    linux: { nl: 'Automatisch starten bij inloggen', en: 'Start at login', es: 'Iniciar al iniciar sesión' },
    windows: { nl: 'Autostart met Windows', en: 'Start with Windows', es: 'Iniciar con Windows' },
  };
  for (const [platform, labels] of Object.entries(LABELS)) {
    const s = await open(t, { lang: 'nl', platform });
    const label = () => s.page.textContent('#sec-behavior [data-i18n="autostart"]');
    assert.equal(await label(), labels.nl, `${platform} nl at start`);
    for (const lang of ['en', 'es', 'nl']) {
      await s.page.click('#setting-language');
      await s.page.waitForFunction((l) => document.documentElement.lang === l, lang);
      assert.equal(await label(), labels[lang], `${platform} ${lang}`);
    }
    // The other rows read the same on either system.
    assert.equal(await s.page.textContent('#sec-behavior .sv-label'), 'Gedrag');
    assert.deepEqual(s.errors, []);
  }
});

test('a language change while editing shows the save label in the new language; a rejected set_language changes nothing else', async (t) => {
  const saved = JSON.stringify({ reminder_enabled: {}, custom_reminders: [{ key: 'custom_tea', title: 'Tea', subtitle: 'Your own reminder.', interval: 600, enabled: true }] });
  const s = await open(t, { lang: 'en', saved, replies: { set_language: { reject: 'no' } } });
  await s.page.waitForFunction(() => allReminders.some((r) => r.key === 'custom_tea'));
  await s.page.evaluate(() => openCustomForm('custom_tea'));
  assert.equal(await s.page.textContent('#custom-save'), 'Save');
  await s.page.click('#setting-language');
  await s.page.waitForFunction(() => document.documentElement.lang === 'es');
  assert.equal(await s.page.textContent('#custom-save'), 'Guardar');
  assert.equal(await s.page.textContent('#custom-interval'), 'Cada 10 min');
  assert.equal(await s.page.inputValue('#custom-sub'), '', 'the stored English default shows as an empty field');
  assert.equal(await s.page.textContent('#cp-sub'), 'Tu propio recordatorio.');
  assert.deepEqual(s.errors, []);
});

test('settings sections: 16 px from a section to the divider after it, 12 px from the divider to the next section', async (t) => {
  const s = await open(t);
  const gaps = await s.page.evaluate(() => [...document.querySelectorAll('#settings-view > .sv-divider')].map((d) => {
    const line = d.getBoundingClientRect();
    const above = d.previousElementSibling;
    const below = d.nextElementSibling;
    const round = (x) => Math.round(x * 10) / 10;
    return [above.id, round(line.top - above.lastElementChild.getBoundingClientRect().bottom),
      round(below.firstElementChild.getBoundingClientRect().top - line.bottom), below.id];
  }));
  assert.deepEqual(gaps, [
    ['sec-popup', 16, 12, 'sec-behavior'],
    ['sec-behavior', 16, 12, 'sec-schedule'],
    ['sec-schedule', 16, 12, 'sec-appearance'],
  ]);
  // The title keeps its 16 px; the tour link its 4 px below the last section's last row.
  assert.deepEqual(await s.page.evaluate(() => {
    const title = document.querySelector('.sv-title').getBoundingClientRect();
    const rows = document.querySelectorAll('#sec-appearance .sv-row');
    return [Math.round(document.querySelector('#sec-popup .sv-label').getBoundingClientRect().top - title.bottom),
      Math.round(document.getElementById('show-onboarding').getBoundingClientRect().top - rows[rows.length - 1].getBoundingClientRect().bottom)];
  }), [16, 4]);
});
