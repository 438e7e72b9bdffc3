'use strict';
// What a screen reader finds of the program on the accessibility bus: the
// settings window as a frame titled "Wempo" holding its page, the card as a
// notification of its own, nothing else at the top, and the page's start
// button, sidebar buttons and switches by name, which the reader's user can
// also work.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startWempo } = require('./lib/harness');
const { invoke, readJson } = require('./lib/commands');
const atspi = require('./lib/atspi');

// The same questions asked through libatspi, the library screen readers themselves use.
const ATSPI_FIND = path.join(__dirname, 'lib', 'atspi_find.py');
async function libatspiFinds(app, names) {
  const r = await app.run('/usr/bin/python3', [ATSPI_FIND, 'Wempo', ...names]);
  assert.equal(r.code, 0, r.stderr);
  return JSON.parse(r.stdout);
}

// Lines the remote-debugging port (which only the tests open) prints at start.
const DEBUGGING_LINES = /^(DevTools listening on |Remote debugging server started successfully)/;

test('a screen reader finds the windows, the start button, the sidebar and the switches by name, and works a switch',
     { timeout: 180000 }, async () => {
  const app = await startWempo({ a11y: { screenReader: true }, tray: true, wm: true });
  let reader = null;
  try {
    await app.waitFor(async () => {
      const g = await app.windowGeometry('main');
      return g && g.mapped;
    }, { what: 'the settings window shown' });
    reader = await atspi.connect(app.busAddress);
    const wempo = await app.waitFor(async () => (await reader.applications('Wempo'))[0],
                                    { what: 'Wempo on the accessibility bus' });

    // The windows, and no window the web views draw through.
    const windows = [];
    for (const node of await wempo.children()) windows.push({ role: await node.roleName(), name: await node.name(), node });
    assert.deepEqual(windows.map(({ role, name }) => ({ role, name })),
                     [{ role: 'frame', name: 'Wempo' }, { role: 'notification', name: '' }]);
    const [frame, card] = windows.map((w) => w.node);
    assert.ok((await frame.states()).includes('showing'), 'the settings window shows');
    assert.ok(!(await card.states()).includes('showing'), 'the card is hidden');

    // The page, reached through its window: the start button by its label.
    const page = await app.waitFor(() => frame.find((n) => n.role === 'web document' && n.name === 'Wempo'),
                                   { what: 'the settings page in its window' });
    // A first start opens the tour, and the page behind it is out of the tree until it ends.
    await app.waitFor(() => app.evaluate('main', 'typeof tourOpen === "boolean" && tourOpen'), { what: 'the tour open' });
    assert.equal(await app.evaluate('main', "document.getElementById('home-view').inert"), true);
    await app.evaluate('main', 'endTour(); true');
    const startLabel = (await app.evaluate('main', "document.getElementById('start-btn').textContent")).trim();
    assert.ok(startLabel.length > 0);
    await app.waitFor(() => page.node.find((n) => n.role === 'push button' && n.name === startLabel),
                      { what: `the start button "${startLabel}"` });
    const viaLibatspi = await libatspiFinds(app, [startLabel]);
    assert.deepEqual(viaLibatspi.windows, [{ role: 'frame', name: 'Wempo' }, { role: 'notification', name: '' }]);
    assert.ok(viaLibatspi.found[startLabel].includes('push button'), JSON.stringify(viaLibatspi.found));

    // The sidebar's three icon buttons, by the names of their views in the page's language.
    const navNames = JSON.parse(await app.evaluate('main', "JSON.stringify([t('navHome'), t('settings'), t('progress')])"));
    assert.equal(new Set(navNames).size, 3);
    for (const name of navNames) {
      await app.waitFor(() => page.node.find((n) => n.role === 'push button' && n.name === name),
                        { what: `the sidebar button "${name}"` });
    }
    const navViaLibatspi = (await libatspiFinds(app, navNames)).found;
    for (const name of navNames) assert.ok(navViaLibatspi[name].includes('push button'), JSON.stringify(navViaLibatspi));

    // A switch of the settings view, by its row's label; off as stored.
    await app.evaluate('main', "document.getElementById('nav-settings').click()");
    const soundLabel = (await app.evaluate('main', "document.getElementById('setting-sound-name').textContent")).trim();
    const sound = await app.waitFor(() => page.node.find((n) => n.role === 'push button' && n.name === soundLabel),
                                    { what: `the switch "${soundLabel}"` });
    assert.ok(!(await sound.node.states()).includes('checked'), 'the sound switch reads as off');
    const switchViaLibatspi = (await libatspiFinds(app, [soundLabel])).found[soundLabel];
    assert.ok(switchViaLibatspi.includes('push button'), JSON.stringify(switchViaLibatspi));

    // The reader's user moves to the switch and presses Space: it is on, and says so.
    assert.equal(await sound.node.doAction('SetFocus'), true);
    await app.run('xdotool', ['windowactivate', '--sync', await app.windowId('main')]);
    await app.run('xdotool', ['key', '--clearmodifiers', 'space']);
    await app.waitFor(async () => (await sound.node.states()).includes('checked'), { what: 'the switch read as on' });
    await app.waitFor(() => (readJson(path.join(app.dataDir, 'settings.json')) || {}).sound_enabled === true,
                      { what: 'sound_enabled stored' });

    // The card, while it shows, with its page's text.
    assert.deepEqual(await invoke(app, 'set_language', { lang: 'en' }), { ok: true, value: null });
    assert.deepEqual(await invoke(app, 'set_popup_duration', { secs: 10 }), { ok: true, value: null });
    assert.deepEqual(await invoke(app, 'test_popup'), { ok: true, value: null });
    await app.waitFor(async () => (await card.states()).includes('showing'), { what: 'the card read as showing' });
    const title = await app.waitFor(() => card.find((n) => n.name === 'This is how your wempo looks.'),
                                    { what: "the card's title" });
    assert.equal(title.role, 'label');

    // Quitting with the reader attached is clean.
    const tray = app._watcher;
    await app.waitFor(async () => tray.items().length > 0 && (await tray.labels()).includes('Quit'),
                      { what: 'the tray menu' });
    await tray.click('Quit');
    const { code } = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r({ code: 'timeout' }), 15000))]);
    assert.equal(code, 0);
    const lines = app.output.split('\n').filter((l) => l.trim() && !DEBUGGING_LINES.test(l));
    assert.deepEqual(lines, [], 'nothing on the error stream');
  } finally {
    if (reader) reader.close();
    await app.stop();
  }
});
