'use strict';
// The settings panel and the custom reminder form in the real program: every row changed from
// the page reaches settings.json and the next preview popup (its corner and size as X window
// geometry, its dark look and its display time); a second start shows the stored values; the
// sign-in row names sign-in; a reminder of the user's own is added, edited, fires as a real
// popup and is deleted.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startWempo, waitFor } = require('./lib/harness');
const { watchPopups } = require('./lib/popup_probe');
const { readJson } = require('./lib/commands');

const js = (v) => JSON.stringify(v);

// Marks the user as onboarded (no tour), sets the page language and loads the page again.
async function freshPage(app, lang) {
  await app.evaluate('main', `localStorage.setItem('wempo_onboarded', '1');
    localStorage.setItem('wempo_lang', ${js(lang)}); location.reload(); true`);
  await app.waitFor(() => app.evaluate('main', `document.readyState === 'complete' && !!window.__WEMPO__ &&
    typeof applyLanguage === 'function' && getLang() === ${js(lang)}`), { what: 'the page reloaded' });
  // The stored settings have been applied once the pool is drawn and the defaults replaced.
  await app.waitFor(() => app.evaluate('main', "document.querySelectorAll('#pool-grid .sticker').length > 0"),
                    { what: 'the pool drawn' });
  const errors = [];
  const client = await app.cdp('main');
  await client.Runtime.enable();
  client.Runtime.on('exceptionThrown', (e) => errors.push(e.exceptionDetails.text));
  return errors;
}

// The chips of this panel's own rows; the schedule's time chips share the look, not the rows.
const ROW_CHIPS = '#settings-view .sv-section:not(#sec-schedule) .sv-chip';

const click = (app, selector, times = 1) => app.evaluate('main', `(() => {
  const el = document.querySelector(${js(selector)});
  for (let i = 0; i < ${times}; i++) el.click();
  return true; })()`);
const text = (app, id) => app.evaluate('main', `document.getElementById(${js(id)}).textContent`);
const cls = (app, id) => app.evaluate('main', `document.getElementById(${js(id)}).className`);

test('every row changed from the page reaches settings.json and the next preview popup; a second start shows them',
     { timeout: 180000 }, async () => {
  let storedSettings;
  let autostartEntry;
  const app = await startWempo();
  const settingsFile = path.join(app.dataDir, 'settings.json');
  try {
    const errors = await freshPage(app, 'nl');
    await click(app, '#nav-settings');
    await click(app, '#setting-duration', 3); // 5 -> 8 -> 10 -> 3
    await click(app, '#setting-position', 3); // top-right -> top-left -> bottom-right -> bottom-left
    await click(app, '#setting-size'); // medium -> large
    await click(app, '#setting-snooze'); // 5 -> 10
    await click(app, '#setting-sound');
    await click(app, '#setting-volume'); // 0.5 -> 1.0
    await click(app, '#setting-idle');
    await click(app, '#setting-idle-min'); // 5 -> 10
    await click(app, '#setting-fullscreen');
    await click(app, '#setting-autostart');
    await click(app, '#setting-darkmode');
    await click(app, '#setting-language'); // nl -> en
    await app.waitFor(() => app.evaluate('main', "document.body.classList.contains('dark') && document.documentElement.lang === 'en'"),
                      { what: 'the dark theme and English after their replies' });

    const want = {
      popup_duration: 3, popup_position: 'bottom-left', popup_size: 'large', snooze_duration: 10,
      sound_enabled: true, sound_volume: 1.0, idle_pause: true, idle_minutes: 10, fullscreen_pause: true,
      dark_mode: true, language: 'en',
    };
    const saved = await waitFor(() => {
      const s = readJson(settingsFile);
      return s && Object.entries(want).every(([k, v]) => s[k] === v) && s;
    }, { what: 'every row in settings.json' });
    for (const [k, v] of Object.entries(want)) assert.equal(saved[k], v, k);
    const autostartDir = path.join(app.home, '.config', 'autostart');
    const entries = fs.readdirSync(autostartDir).filter((f) => f.endsWith('.desktop'));
    assert.equal(entries.length, 1, 'the start at sign-in is registered');
    autostartEntry = { name: entries[0], text: fs.readFileSync(path.join(autostartDir, entries[0]), 'utf8') };
    assert.deepEqual(await app.evaluate('main', `[...document.querySelectorAll(${js(ROW_CHIPS)})].map((c) => c.textContent)`),
                     ['3 sec', 'Bottom left', 'Large', '10 min', 'Loud', '10 min', 'English']);

    // The preview shows what the rows say.
    const popups = await watchPopups(app);
    const clickedAt = Date.now();
    await click(app, '#test-popup-btn');
    assert.equal(await app.evaluate('main', "document.getElementById('test-popup-btn').disabled"), true);
    const { geometry, shownMs } = await popups.nextShowing({ timeout: 20000 });
    // The window is polled, so its mapping is seen late; the click gives a firm lower bound.
    const hiddenAfter = Date.now() - clickedAt;
    const area = await app.workArea();
    assert.deepEqual([geometry.width, geometry.height], [400, 128], 'a large popup');
    assert.deepEqual([geometry.x, geometry.y], [area.x + 16, area.y + area.height - 128 - 16], 'bottom left');
    assert.ok(hiddenAfter >= 3000 && shownMs <= 8000, `hidden ${hiddenAfter} ms after the click, seen for ${shownMs} ms`);
    const [seen] = await popups.seen();
    assert.equal(seen.data.duration, 3000);
    assert.equal(seen.data.type, 'test');
    assert.equal(seen.dark, true, 'the dark look');
    assert.equal(seen.size, 'large');
    assert.equal(await app.evaluate('main', "document.getElementById('test-popup-btn').disabled"), false);
    assert.deepEqual(errors, []);
    storedSettings = fs.readFileSync(settingsFile, 'utf8');
  } finally {
    await app.stop();
  }

  // A second start from the stored file: every row shows the stored value.
  const again = await startWempo({
    files: { 'settings.json': storedSettings },
    prepare: (a) => {
      const dir = path.join(a.home, '.config', 'autostart');
      fs.mkdirSync(dir, { recursive: true });
      fs.writeFileSync(path.join(dir, autostartEntry.name), autostartEntry.text);
    },
  });
  try {
    const errors = await freshPage(again, 'en');
    await again.waitFor(() => again.evaluate('main', "document.getElementById('setting-autostart').classList.contains('on')"),
                        { what: 'the autostart switch from get_autostart' });
    const rows = await again.evaluate('main', `({
      chips: [...document.querySelectorAll(${js(ROW_CHIPS)})].map((c) => c.textContent),
      switches: ['setting-sound', 'setting-idle', 'setting-fullscreen', 'setting-darkmode', 'setting-autostart']
        .map((id) => document.getElementById(id).classList.contains('on')),
      dark: document.body.classList.contains('dark'),
      dimmed: [...document.querySelectorAll('#sec-popup .sv-row.disabled, #sec-behavior .sv-row.disabled')].length,
    })`);
    assert.deepEqual(rows, {
      chips: ['3 sec', 'Bottom left', 'Large', '10 min', 'Loud', '10 min', 'English'],
      switches: [true, true, true, true, true],
      dark: true,
      dimmed: 0,
    });
    assert.equal(await text(again, 'custom-save'), 'Add');
    assert.deepEqual(errors, []);
  } finally {
    await again.stop();
  }
});

test('the sign-in row names sign-in on this Linux build, in Dutch, English and Spanish', { timeout: 90000 }, async () => {
  const app = await startWempo();
  try {
    const errors = await freshPage(app, 'nl');
    await click(app, '#nav-settings');
    const label = () => app.evaluate('main', `document.querySelector('#sec-behavior [data-i18n="autostart"]').textContent`);
    const rows = [
      ['nl', 'Automatisch starten bij inloggen'],
      ['en', 'Start at login'],
      ['es', 'Iniciar al iniciar sesión'],
    ];
    for (const [lang, want] of rows) {
      await app.waitFor(() => app.evaluate('main', `document.documentElement.lang === ${js(lang)}`), { what: lang });
      assert.equal(await label(), want, lang);
      await click(app, '#setting-language'); // nl -> en -> es -> nl
    }
    assert.equal(await app.evaluate('main', 'window.__WEMPO__.platform'), 'linux');
    assert.deepEqual(errors, []);
  } finally {
    await app.stop();
  }
});

test('a custom reminder is added, edited, fires as a real popup with its own texts, and is deleted',
     { timeout: 180000 }, async () => {
  const app = await startWempo();
  const settingsFile = path.join(app.dataDir, 'settings.json');
  const customs = () => (readJson(settingsFile) || {}).custom_reminders || [];
  try {
    const errors = await freshPage(app, 'en');
    await click(app, '#nav-settings');
    await click(app, '#setting-duration', 3); // 3 s popups keep the test short

    // Texts at their limits, with markup characters, emoji, a combining mark and right-to-left text.
    const title = '<b>Tea</b> & "biscuits" 🍪 e\u0301 שלום 12345'; // 40 UTF-16 units
    const sub = "It's <i>time</i> & more — 🙂 ".padEnd(60, '.');
    assert.equal(title.length, 40);
    assert.equal(sub.length, 60);
    await click(app, '#add-custom-btn');
    await app.evaluate('main', `(() => {
      const set = (id, v) => { const el = document.getElementById(id); el.value = v; el.dispatchEvent(new Event('input')); };
      set('custom-title', ${js(title)});
      set('custom-sub', ${js(sub)});
      return true; })()`);
    assert.equal(await text(app, 'cp-title'), title);
    await click(app, '#custom-interval', 5); // 1800 -> 2700 -> 3600 -> 5400 -> 7200 -> 15
    assert.equal(await text(app, 'custom-interval'), 'Every 15 sec');
    await click(app, '#custom-save');
    const key = 'custom_b_tea_b_biscuits_e_שלום_12345';
    const added = await waitFor(() => customs().find((c) => c.key === key), { what: 'the custom reminder in settings.json' });
    assert.deepEqual(added, { key, title, subtitle: sub.trim(), interval: 15, enabled: true });
    assert.equal((readJson(settingsFile) || {}).reminder_enabled[key], true);
    const shown = await app.evaluate('main', `({
      sticker: document.querySelector('#pool-grid .sticker[data-key=${js(key)}] .sticker-name').textContent,
      row: document.querySelector('#active-list .r-row[data-key=${js(key)}] .r-name').textContent,
    })`);
    assert.deepEqual(shown, { sticker: title, row: title });

    // Edited through its pencil: new texts, same key.
    await click(app, `#pool-grid .sticker[data-key=${js(key)}] .sticker-edit`);
    assert.equal(await text(app, 'custom-save'), 'Save');
    assert.equal(await app.evaluate('main', "document.getElementById('custom-title').value"), title);
    const edited = '<i>Tea</i> & "time" 🍵 e\u0301 שלום <3';
    await app.evaluate('main', `(() => {
      const set = (id, v) => { const el = document.getElementById(id); el.value = v; el.dispatchEvent(new Event('input')); };
      set('custom-title', ${js(edited)});
      set('custom-sub', '');
      return true; })()`);
    await click(app, '#custom-save');
    const updated = await waitFor(() => customs().find((c) => c.key === key && c.title === edited),
                                  { what: 'the edited reminder in settings.json' });
    assert.deepEqual(updated, { key, title: edited, subtitle: 'Your own reminder.', interval: 15, enabled: true });
    assert.equal(customs().length, 1);

    // Started from the home view, it comes as a popup with its own texts.
    const popups = await watchPopups(app);
    await click(app, '#nav-home');
    await click(app, '#start-btn');
    const deadline = Date.now() + 60000;
    let own;
    while (!own && Date.now() < deadline) {
      await popups.nextShowing({ timeout: 45000 });
      own = (await popups.seen()).find((p) => p.data.type === key);
    }
    assert.ok(own, 'the custom popup came');
    assert.deepEqual(own.data, { duration: 3000, subtitle: 'Your own reminder.', title: edited, type: key });
    await click(app, '#start-btn'); // stop

    // Deleted from its sticker: gone from the page and from settings.json.
    await click(app, `#pool-grid .sticker[data-key=${js(key)}] .sticker-del`);
    await waitFor(() => customs().length === 0 && !((readJson(settingsFile) || {}).reminder_enabled || {})[key],
                  { what: 'the reminder gone from settings.json' });
    await waitFor(() => app.evaluate('main', `!document.querySelector('[data-key=${js(key)}]')`),
                  { what: 'the sticker and row gone' });
    assert.deepEqual(errors, []);
  } finally {
    await app.stop();
  }
});
