'use strict';
// The tray end to end: the real program registers its icon with the tests'
// own tray host; its menu starts reminders, sets do-not-disturb and quits; its
// tooltip shows reminder titles as typed.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startWempo, waitFor } = require('./lib/harness');
const { watchPopups } = require('./lib/popup_probe');
const { settingsFile, USUAL_FIELDS } = require('./lib/settings_file');

const WATER_EN = ['Time for some water?', 'Hydration check.', 'Water break?', 'Water break.'];

// Only "water" runs, every 15 s; popups stay up 2 s; English texts.
const settings = () => settingsFile({
  on: ['water'], intervals: { water: 15 }, fields: { ...USUAL_FIELDS, popup_duration: 2 },
});

function doneCount(dataDir, key) {
  let data;
  try { data = JSON.parse(fs.readFileSync(path.join(dataDir, 'tracking.json'), 'utf8')); } catch (_) { return 0; }
  return Object.values(data.days || {}).reduce((n, day) => n + ((day.done || {})[key] || 0), 0);
}

async function trayReady(app) {
  const tray = app._watcher;
  await waitFor(async () => tray.items().length > 0 && (await tray.labels()).includes('Quit'),
                { timeout: 20000, what: 'the tray icon and its English menu' });
  return tray;
}

const mapped = async (app, label) => {
  const g = await app.windowGeometry(label);
  return Boolean(g && g.mapped);
};

test('the menu starts reminders, sets do-not-disturb and quits', { timeout: 120000 }, async () => {
  const app = await startWempo({ tray: true, files: { 'settings.json': settings() } });
  try {
    const tray = await trayReady(app);
    assert.deepEqual((await tray.labels()).filter(Boolean),
                     ['Start Wempo', 'Do not disturb', '30 min', '60 min', '120 min', 'Off', 'Open Wempo', 'Quit']);
    assert.equal(await tray.tooltip(), 'Wempo \u2014 paused');

    const popups = await watchPopups(app);
    const started = Date.now();
    await tray.click('Start Wempo');
    await waitFor(async () => (await tray.labels()).includes('Pause Wempo'), { what: 'the pause text' });

    // Nothing fires at once; the first popup comes one interval later, in the
    // top-right corner of the work area, and goes after its two seconds.
    const showing = await popups.nextShowing({ timeout: 30000 });
    const after = (Date.now() - started - showing.shownMs) / 1000;
    assert.ok(after >= 13 && after <= 25, `popup after ${after} s`);
    const area = await app.workArea();
    assert.deepEqual(showing.geometry && [showing.geometry.width, showing.geometry.height], [336, 106]);
    assert.equal(showing.geometry.x, area.x + area.width - 336 - 16);
    assert.equal(showing.geometry.y, area.y + 16);
    assert.ok(showing.shownMs >= 1500 && showing.shownMs <= 6000, `shown for ${showing.shownMs} ms`);
    const [first] = await popups.seen();
    assert.equal(first.data.type, 'water');
    assert.equal(first.data.duration, 2000);
    assert.ok(WATER_EN.includes(first.data.title), first.data.title);
    assert.equal(first.size, 'medium');

    await waitFor(() => doneCount(app.dataDir, 'water') >= 1, { timeout: 15000, what: 'a done count in tracking.json' });

    await tray.click('60 min');
    await waitFor(async () => (await tray.tooltip()) === 'Wempo \u2014 do not disturb',
                  { what: 'the do-not-disturb tooltip' });

    await tray.click('Quit');
    const { code } = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r({ code: 'timeout' }), 15000))]);
    assert.equal(code, 0);
  } finally {
    await app.stop();
  }
});

test('quit while a popup is on screen ends the program with exit code 0', { timeout: 90000 }, async () => {
  const app = await startWempo({ tray: true, files: { 'settings.json': settings() } });
  try {
    const tray = await trayReady(app);
    // A preview that stays up far longer than the test: the popup thread is
    // counting down while the program quits.
    const call = 'window.__WEMPO__.invoke_command("set_popup_duration", { secs: 600 })' +
      '.then(() => window.__WEMPO__.invoke_command("test_popup", {}))';
    await app.evaluate('main', call);
    await waitFor(() => mapped(app, 'popup'), { what: 'the popup on screen' });

    const socket = path.join(app.runtimeDir, `com.drovane.app-${process.getuid()}.sock`);
    assert.ok(fs.statSync(socket).isSocket());
    await tray.click('Quit');
    const { code, signal } = await Promise.race([
      app.exited, new Promise((r) => setTimeout(() => r({ code: 'timeout' }), 15000))]);
    assert.deepEqual({ code, signal }, { code: 0, signal: null }, app.output);
    assert.equal(fs.existsSync(socket), false, 'Quit leaves no socket behind');
  } finally {
    await app.stop();
  }
});

// A tooltip as a status-notifier host shows it: markup, whose entities stand for their
// characters. Null when it holds markup of its own (a tag), which would show as formatting.
function shownText(markup) {
  if (/[<>]/.test(markup)) return null;
  const named = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };
  return markup.replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (all, e) => {
    if (e[0] === '#') return String.fromCodePoint(e[1] === 'x' || e[1] === 'X' ? parseInt(e.slice(2), 16) : Number(e.slice(1)));
    return named[e] !== undefined ? named[e] : all;
  });
}

test('reminder titles with markup show in the tooltip exactly as typed', { timeout: 120000 }, async () => {
  const picture = '/usr/share/pixmaps/debian-logo.png';
  const customs = [
    { key: 'custom_big', title: '<h1>BIG</h1><font color=red>RED</font>', interval: 600 },
    { key: 'custom_img', title: `<img src="file://${picture}"> & <b>bold</b>`, interval: 1200 },
  ];
  const file = JSON.parse(settingsFile({ fields: USUAL_FIELDS }));
  file.custom_reminders = customs.map(({ key, title, interval }) => ({ key, title, subtitle: 'x', interval, enabled: true }));
  for (const { key, interval } of customs) {
    file.reminder_enabled[key] = true;
    file.reminder_intervals[key] = interval;
  }
  const app = await startWempo({ tray: true, args: ['--autostart'], files: { 'settings.json': JSON.stringify(file) } });
  try {
    const tray = await trayReady(app);
    // The tray refreshes every 20 s; a language change refreshes it at once.
    const nextTooltip = async (what, ready) => waitFor(async () => {
      await app.evaluate('main', 'window.__WEMPO__.invoke_command("set_language", { lang: "en" })');
      const tip = await tray.tooltip();
      return tip.includes('Next:') && ready(tip) && tip;
    }, { timeout: 20000, interval: 500, what });

    for (const [i, { key, title, interval }] of customs.entries()) {
      const tip = await nextTooltip(`the tooltip naming ${key}`, (t) => i === 0 || !t.includes('BIG'));
      const minutes = Math.floor(interval / 60) - 1;
      assert.equal(shownText(tip), `Wempo \u2014 Next: ${title} in ${minutes} min`, tip);
      if (i === 0) {
        await app.evaluate('main', `window.__WEMPO__.invoke_command("toggle_reminder", { name: ${JSON.stringify(key)}, enabled: false })`);
      }
    }
    // The menu keeps its own texts.
    assert.deepEqual((await tray.labels()).filter(Boolean),
                     ['Pause Wempo', 'Do not disturb', '30 min', '60 min', '120 min', 'Off', 'Open Wempo', 'Quit']);
  } finally {
    await app.stop();
  }
});

test('--autostart runs reminders with the settings window hidden', { timeout: 90000 }, async () => {
  const app = await startWempo({ tray: true, args: ['--autostart'], files: { 'settings.json': settings() } });
  try {
    const tray = await trayReady(app);
    assert.ok((await tray.labels()).includes('Pause Wempo'));
    assert.equal(await app.evaluate('main', 'window.__WEMPO__ !== undefined'), true);
    assert.equal(await mapped(app, 'main'), false);

    // A left click on the icon opens the settings window.
    await tray.activate();
    await waitFor(() => mapped(app, 'main'), { what: 'the settings window' });
  } finally {
    await app.stop();
  }
});
