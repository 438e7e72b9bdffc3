'use strict';
// The pages' commands end to end: called from the real settings page through
// window.__WEMPO__.invoke_command, answered by the native side, seen in the
// data files, the tray tooltip, the popup window and the autostart entry.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startWempo, waitFor, executable } = require('./lib/harness');
const { watchPopups } = require('./lib/popup_probe');
const { invoke, readJson } = require('./lib/commands');

test('commands round-trip with their reply kinds and effects', { timeout: 120000 }, async () => {
  const app = await startWempo({ tray: true });
  const settingsFile = path.join(app.dataDir, 'settings.json');
  const trackingFile = path.join(app.dataDir, 'tracking.json');
  try {
    const tray = app._watcher;
    await waitFor(async () => tray.items().length > 0, { timeout: 20000, what: 'the tray icon' });

    assert.deepEqual(await invoke(app, 'is_active'), { ok: true, value: false });

    assert.deepEqual(await invoke(app, 'set_interval', { name: 'water', interval: 120 }), { ok: true, value: null });
    await waitFor(() => (readJson(settingsFile) || {}).reminder_intervals?.water === 120,
                  { what: 'the interval in settings.json' });
    const before = fs.readFileSync(settingsFile, 'utf8');

    // A mistyped argument rejects, names the key, and writes nothing.
    for (const bad of [{ name: 'water', interval: '60' }, { name: 'water', interval: -1 },
                       { name: 'water', interval: 1.5 }, { name: 'water' }]) {
      const out = await invoke(app, 'set_interval', bad);
      assert.equal(out.ok, false, JSON.stringify(bad));
      assert.match(out.error, /interval/, JSON.stringify(bad));
    }
    assert.equal(fs.readFileSync(settingsFile, 'utf8'), before);

    const unknown = await invoke(app, 'Is_active');
    assert.equal(unknown.ok, false);
    assert.match(unknown.error, /not found/);

    const saved = await invoke(app, 'get_saved_settings');
    assert.equal(typeof saved.value, 'string');
    assert.equal(JSON.parse(saved.value).reminder_intervals.water, 120);
    assert.ok(!/\s/.test(saved.value.replace(/"(?:[^"\\]|\\.)*"/g, '""')), 'compact JSON');

    assert.deepEqual(await invoke(app, 'set_today', { today: '2031-01-02' }), { ok: true, value: null });
    await waitFor(() => (readJson(trackingFile) || {}).today === '2031-01-02', { what: 'the day in tracking.json' });
    const tracking = await invoke(app, 'get_tracking');
    assert.equal(JSON.parse(tracking.value).today, '2031-01-02');

    assert.deepEqual(await invoke(app, 'get_timers'), { ok: true, value: {} });
    assert.deepEqual(await invoke(app, 'set_dnd', { minutes: 30 }), { ok: true, value: null });
    const left = await invoke(app, 'get_dnd_remaining');
    // Some time has passed since the call, and the fraction is dropped: never 1800.
    assert.ok(Number.isInteger(left.value) && left.value <= 1799 && left.value >= 1790, `left ${left.value}`);
    await invoke(app, 'set_dnd', { minutes: 0 });

    // The tray follows the language at once.
    await invoke(app, 'set_language', { lang: 'en' });
    await waitFor(async () => (await tray.tooltip()) === 'Wempo \u2014 paused', { what: 'the English tooltip' });
    assert.equal((readJson(settingsFile) || {}).language, 'en');

    assert.deepEqual(await invoke(app, 'start_tivolo'), { ok: true, value: null });
    assert.deepEqual(await invoke(app, 'is_active'), { ok: true, value: true });
    await waitFor(async () => (await tray.labels()).includes('Pause Wempo'), { what: 'the pause text' });
    await waitFor(async () => {
      const timers = (await invoke(app, 'get_timers')).value;
      return timers.water && Array.isArray(timers.water) && timers.water[1] === 120000;
    }, { what: 'a countdown of the new interval' });
    assert.deepEqual(await invoke(app, 'stop_tivolo'), { ok: true, value: null });
    assert.deepEqual(await invoke(app, 'get_timers'), { ok: true, value: {} });
  } finally {
    await app.stop();
  }
});

test('test_popup shows the preview in the top-right corner and hides it again', { timeout: 90000 }, async () => {
  const app = await startWempo();
  try {
    await invoke(app, 'set_popup_duration', { secs: 2 });
    await invoke(app, 'set_popup_position', { position: 'top-right' });
    await invoke(app, 'set_popup_size', { size: 'medium' });
    await invoke(app, 'set_language', { lang: 'en' });
    const popups = await watchPopups(app);
    const asked = Date.now();
    assert.deepEqual(await invoke(app, 'test_popup'), { ok: true, value: null });
    assert.ok(Date.now() - asked < 1500, 'answered before the popup ran');

    const showing = popups.nextShowing({ timeout: 15000 });
    const shown = await waitFor(async () => {
      const g = await app.windowGeometry('popup');
      return g && g.mapped ? g : null;
    }, { timeout: 15000, interval: 100, what: 'the popup window' });
    const area = await app.workArea();
    assert.equal(shown.width, 336);
    assert.equal(shown.height, 106);
    assert.equal(shown.x, area.x + area.width - 336 - 16);
    assert.equal(shown.y, area.y + 16);

    const text = await app.evaluate('popup', 'document.body.innerText');
    assert.match(text, /This is how your wempo looks\./);
    assert.match(text, /Right here, for this long\./);

    const { shownMs } = await showing;
    assert.ok(shownMs >= 1500 && shownMs <= 6000, `shown for ${shownMs} ms`);
    assert.deepEqual(await popups.seen(), [{
      data: { duration: 2000, subtitle: 'Right here, for this long.', title: 'This is how your wempo looks.',
              type: 'test' },
      size: 'medium',
      dark: false,
    }]);
  } finally {
    await app.stop();
  }
});

test('autostart on writes an entry that starts the program with --autostart; off removes it', { timeout: 60000 },
     async () => {
  const app = await startWempo();
  const folder = path.join(app.home, '.config', 'autostart');
  const entries = () => (fs.existsSync(folder) ? fs.readdirSync(folder).filter((f) => f.endsWith('.desktop')) : []);
  try {
    assert.deepEqual(await invoke(app, 'get_autostart'), { ok: true, value: false });
    assert.deepEqual(await invoke(app, 'set_autostart', { enabled: true }), { ok: true, value: null });
    const [entry] = entries();
    assert.ok(entry, 'an autostart entry exists');
    const text = fs.readFileSync(path.join(folder, entry), 'utf8');
    const exec = text.split('\n').find((l) => l.startsWith('Exec='));
    assert.ok(exec.includes(fs.realpathSync(executable())) || exec.includes(executable()), exec);
    assert.match(exec, / --autostart$/);
    // Sign-in runners skip an entry whose TryExec file is gone: it names the program Exec runs.
    const tryExec = text.split('\n').find((l) => l.startsWith('TryExec='));
    assert.ok(tryExec, text);
    assert.equal(`Exec="${tryExec.slice('TryExec='.length)}" --autostart`, exec);
    assert.match(text, /^Type=Application$/m);
    assert.deepEqual(await invoke(app, 'get_autostart'), { ok: true, value: true });

    assert.deepEqual(await invoke(app, 'set_autostart', { enabled: false }), { ok: true, value: null });
    assert.deepEqual(entries(), []);
    assert.deepEqual(await invoke(app, 'get_autostart'), { ok: true, value: false });

    // A folder that cannot be made: the page gets the facility's error text.
    fs.rmSync(folder, { recursive: true, force: true });
    fs.writeFileSync(folder, 'in the way');
    const failed = await invoke(app, 'set_autostart', { enabled: true });
    assert.equal(failed.ok, false);
    assert.match(failed.error, /autostart/);
    assert.deepEqual(await invoke(app, 'get_autostart'), { ok: true, value: false });
  } finally {
    await app.stop();
  }
});
