'use strict';
// The settings page in the real program: choosing a reminder and stepping its interval reach
// settings.json, the start button and the tray's toggle agree with each other, the start shows
// no console error; and screenshots of the home view for a person to look at.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startWempo, waitFor } = require('./lib/harness');
const { screenshot } = require('./lib/screenshot');
const { settingsFile } = require('./lib/settings_file');

// Water and ogen on; knipperen off at a changed interval; English tray texts.
const settings = () => settingsFile({ on: ['water', 'ogen'], intervals: { knipperen: 600 } });

function readSettings(app) {
  try {
    return JSON.parse(fs.readFileSync(path.join(app.dataDir, 'settings.json'), 'utf8'));
  } catch (_) {
    return null;
  }
}

// Marks the user as onboarded and reloads the page, watching its console and exceptions from
// the first line of its script on. Resolves once the stored settings have been drawn.
async function reloadWatched(app, lang = 'en') {
  const client = await app.cdp('main');
  const problems = [];
  client.Runtime.consoleAPICalled(({ type, args }) => {
    if (type === 'error' || type === 'warning' || type === 'assert') problems.push(`${type}: ${args.map((a) => a.value).join(' ')}`);
  });
  client.Runtime.exceptionThrown(({ exceptionDetails }) => problems.push(`exception: ${exceptionDetails.text} ${
    exceptionDetails.exception ? exceptionDetails.exception.description : ''}`));
  client.Log.entryAdded(({ entry }) => { if (entry.level === 'error') problems.push(`log: ${entry.text} ${entry.url || ''}`); });
  await client.Runtime.enable();
  await client.Log.enable();
  await app.evaluate('main', `localStorage.setItem('wempo_onboarded', '1'); localStorage.setItem('wempo_lang', '${lang}'); true`);
  await client.Page.enable();
  await client.Page.reload({ ignoreCache: true });
  await waitFor(() => app.evaluate('main', `document.readyState === 'complete' &&
    document.querySelectorAll('#pool-grid .sticker').length === 11 &&
    document.querySelectorAll('#active-list .r-row').length === 2`), { what: 'the stored settings drawn' });
  return problems;
}

const click = (app, selector) => app.evaluate('main', `(() => { document.querySelector(${JSON.stringify(selector)}).click(); return true; })()`);

test('pool, interval chip, start button and the tray toggle in the real program', { timeout: 180000 }, async () => {
  const app = await startWempo({ tray: true, files: { 'settings.json': settings() } });
  try {
    const problems = await reloadWatched(app);
    const tray = app._watcher;
    await waitFor(async () => tray.items().length > 0 && (await tray.labels()).includes('Start Wempo'),
      { timeout: 20000, what: 'the tray menu' });

    // A sticker click switches the reminder on at its recommended interval.
    await click(app, '#pool-grid .sticker[data-key="knipperen"]');
    await waitFor(() => {
      const s = readSettings(app);
      return s && s.reminder_enabled.knipperen === true && s.reminder_intervals.knipperen === 1200;
    }, { what: 'knipperen on at 1200 s in settings.json' });
    assert.equal(await app.evaluate('main', 'document.querySelectorAll("#active-list .r-row").length'), 3);

    // The chip steps 1200 -> 1500.
    await click(app, '#active-list .r-row[data-key="knipperen"] .r-int');
    await waitFor(() => (readSettings(app) || {}).reminder_intervals.knipperen === 1500,
      { what: 'the stepped interval in settings.json' });

    // The start button runs the reminders: the tray leaves its paused form.
    assert.equal(await tray.tooltip(), 'Wempo \u2014 paused');
    await click(app, '#start-btn');
    await waitFor(async () => (await tray.tooltip()) !== 'Wempo \u2014 paused' && (await tray.labels()).includes('Pause Wempo'),
      { what: 'the tray in its running form' });
    await waitFor(() => app.evaluate('main', `isActive && document.getElementById('start-label').textContent === 'STOP'`),
      { what: 'the running button' });
    // Running reminders publish countdowns: the rows get their rings once the window shows.
    await screenshot(app, 'home-running-light-en');
    await waitFor(() => app.evaluate('main', 'document.querySelectorAll("#active-list .r-row.timing").length === 3'),
      { what: 'three rings running', timeout: 10000 });

    // The tray's toggle flips the button through active-changed.
    await tray.click('Pause Wempo');
    await waitFor(() => app.evaluate('main', `!isActive && document.getElementById('start-label').textContent === 'WEMPO' &&
      !document.getElementById('start-btn').classList.contains('active')`), { what: 'the button stopped by the tray' });
    await tray.click('Start Wempo');
    await waitFor(() => app.evaluate('main', `isActive && document.getElementById('start-btn').classList.contains('active')`),
      { what: 'the button started by the tray' });

    assert.deepEqual(problems, []);
    assert.equal(app.proc.exitCode, null);
  } finally {
    await app.stop();
  }
});

// Puts the page into a language and look the way the settings do, then draws it.
async function look(app, { lang, dark }) {
  await app.evaluate('main', `(() => {
    setLang(${JSON.stringify(lang)});
    document.body.classList.toggle('dark', ${dark});
    applyLanguage();
    renderPool();
    renderActiveList();
    setHomeTexts();
    setQuote();
    closeInfoCard();
    showCenter('home');
    // As a mouse user sees it: the closed card hands the focus back to its button, which
    // shows the keyboard's ring after a scripted open.
    document.activeElement.blur();
    return true;
  })()`);
}

test('screenshots: home view light and dark, Dutch and English, and an info card', { timeout: 180000 }, async () => {
  const app = await startWempo({ files: { 'settings.json': settings() } });
  try {
    const problems = await reloadWatched(app, 'nl');
    for (const lang of ['nl', 'en']) {
      for (const dark of [false, true]) {
        await look(app, { lang, dark });
        await screenshot(app, `home-${dark ? 'dark' : 'light'}-${lang}`);
        await app.evaluate('main', 'openInfoCard("ogen"); true');
        await screenshot(app, `info-${dark ? 'dark' : 'light'}-${lang}`);
      }
    }
    // Rings part-way through their countdowns, drawn by the page from fixed countdowns.
    await look(app, { lang: 'en', dark: false });
    await app.evaluate('main', `(() => {
      const now = Date.now();
      syncTimers = () => { timers = { water: [now - 0.3 * 3600000, 3600000], ogen: [now - 0.75 * 3600000, 3600000] };
        return Promise.resolve(); };
      isActive = true;
      setHomeTexts();
      document.getElementById('start-btn').classList.add('active');
      syncTimers();
      drawRings();
      return true;
    })()`);
    await waitFor(() => app.evaluate('main', 'document.querySelectorAll("#active-list .r-row.timing").length === 2'),
      { what: 'two rings' });
    await screenshot(app, 'home-rings-light-en', { settle: 800 });
    await app.evaluate('main', 'document.body.classList.add("dark"); true');
    await screenshot(app, 'home-rings-dark-en', { settle: 800 });
    await app.evaluate('main', `isActive = false; document.getElementById('start-btn').classList.remove('active'); true`);

    // The four columns at their widths in the real window, icons and overlays included.
    const columns = await app.evaluate('main', `['.sidebar', '#pool-panel', '#home-view', '.right']
      .map((sel) => Math.round(document.querySelector(sel).getBoundingClientRect().width * 2) / 2)`);
    assert.deepEqual(columns, [52, 210, 528, 260]);

    // The label never changes the button's width.
    const widths = await app.evaluate('main', `(() => {
      const b = document.getElementById('start-btn');
      const w = [];
      for (const on of [false, true]) { isActive = on; setHomeTexts(); w.push(b.getBoundingClientRect().width); }
      isActive = false; setHomeTexts();
      return w;
    })()`);
    assert.deepEqual(widths, [236, 236]);
    const fontsIn = await app.evaluate('main', `document.fonts.check('800 32px "Plus Jakarta Sans"') &&
      document.fonts.check('16px tabler-icons')`);
    assert.equal(fontsIn, true);
    assert.deepEqual(problems, []);
  } finally {
    await app.stop();
  }
});
