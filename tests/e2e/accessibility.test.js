'use strict';
// What a screen reader finds of the program on the accessibility bus: the
// settings window as a frame titled "Wempo" holding its page, the card as a
// notification of its own, nothing else at the top, and the page's start
// button, sidebar buttons and switches by name, which the reader's user can
// also work; each kind of control with its role, state and name and the events
// its keys send; and a hung reader's unanswered keys kept off the error stream.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { startWempo, spawnGroup, killGroup, errorLines } = require('./lib/harness');
const { invoke, readJson } = require('./lib/commands');
const atspi = require('./lib/atspi');
const { listenToEvents } = require('./lib/atspi_events');

// The same questions asked through libatspi, the library screen readers themselves use.
const ATSPI_FIND = path.join(__dirname, 'lib', 'atspi_find.py');
async function libatspiFinds(app, names) {
  const r = await app.run('/usr/bin/python3', [ATSPI_FIND, 'Wempo', ...names]);
  assert.equal(r.code, 0, r.stderr);
  return JSON.parse(r.stdout);
}

function settingsWindowShown(app) {
  return app.waitFor(async () => {
    const g = await app.windowGeometry('main');
    return g && g.mapped;
  }, { what: 'the settings window shown' });
}

function wempoOnTheBus(app, reader) {
  return app.waitFor(async () => (await reader.applications('Wempo'))[0], { what: 'Wempo on the accessibility bus' });
}

test('a screen reader finds the windows, the start button, the sidebar and the switches by name, and works a switch',
     { timeout: 180000 }, async () => {
  const app = await startWempo({ a11y: { screenReader: true }, tray: true, wm: true });
  let reader = null;
  try {
    await settingsWindowShown(app);
    reader = await atspi.connect(app.busAddress);
    const wempo = await wempoOnTheBus(app, reader);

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

    // A switch of the settings view, by its row's label: a check box (whose state a reader
    // reads; a push button's it does not), off as stored.
    await app.evaluate('main', "document.getElementById('nav-settings').click()");
    const soundLabel = (await app.evaluate('main', "document.getElementById('setting-sound-name').textContent")).trim();
    const sound = await app.waitFor(() => page.node.find((n) => n.role === 'check box' && n.name === soundLabel),
                                    { what: `the switch "${soundLabel}"` });
    assert.ok(!(await sound.node.states()).includes('checked'), 'the sound switch reads as off');
    const switchViaLibatspi = (await libatspiFinds(app, [soundLabel])).found[soundLabel];
    assert.ok(switchViaLibatspi.includes('check box'), JSON.stringify(switchViaLibatspi));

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
    assert.deepEqual(errorLines(app.output), [], 'nothing on the error stream');
  } finally {
    if (reader) reader.close();
    await app.stop();
  }
});

// What reaches a screen reader through the desktop's accessibility bridge, kind of control by
// kind: roles it reads with their states, names without icon glyphs, and the events a key sends
// (a check box's state, a spin button's value, a control read again as the focus comes back to it).
const PRIVATE_USE = /[\uE000-\uF8FF]/;

test('each kind of control reaches the screen reader with its role, state and name, and a key sends what it changed',
     { timeout: 240000 }, async () => {
  const app = await startWempo({ a11y: { screenReader: true }, wm: true });
  let reader = null;
  let heard = null;
  try {
    await settingsWindowShown(app);
    reader = await atspi.connect(app.busAddress);
    const wempo = await wempoOnTheBus(app, reader);
    const [frame] = await wempo.children();
    const page = await app.waitFor(() => frame.find((n) => n.role === 'web document' && n.name === 'Wempo'),
                                   { what: 'the settings page in its window' });
    await app.waitFor(() => app.evaluate('main', 'typeof tourOpen === "boolean" && tourOpen'), { what: 'the tour open' });
    heard = await listenToEvents(app);
    const tx = async (key) => JSON.parse(await app.evaluate('main', `JSON.stringify(t(${JSON.stringify(key)}))`));
    const press = async (...keys) => {
      await app.run('xdotool', ['windowactivate', '--sync', await app.windowId('main')]);
      for (const k of keys) await app.run('xdotool', ['key', '--clearmodifiers', k]);
    };
    const focusEvent = (role, name) => (e) => e.type === 'focus:' && e.role === role && e.name === name;

    // The tour holds the focus; a step change reads its button again, described by the step.
    await app.evaluate('main', 'endTour(); startTour(); true');
    heard.mark();
    await app.waitFor(() => app.evaluate('main', "document.activeElement.id === 'tour-next'"), { what: 'the tour focused' });
    await press('Return');
    const step = await heard.next(focusEvent('push button', await tx('tourNext')), 'the next step read');
    assert.equal(step.description, `${await tx('tour.2.t')} ${await tx('tour.2.d')}`);
    await press('Escape');
    await heard.next(focusEvent('push button', await tx('navHome')), 'the focus back on the page');

    // A switch is a check box: its state, and its change when Space turns it.
    await app.evaluate('main', "showCenter('settings'); document.getElementById('setting-sound').focus(); true");
    heard.mark();
    await press('space');
    const sound = await heard.next((e) => e.type === 'object:state-changed:checked', 'the switch turned');
    assert.deepEqual([sound.role, sound.name, sound.detail1], ['check box', await tx('sound'), 1]);

    // A chip of whole numbers is a spin button: its value changes as it steps.
    await app.evaluate('main', "document.getElementById('setting-duration').focus(); true");
    heard.mark();
    await press('Up');
    const duration = await heard.next((e) => e.type === 'object:property-change:accessible-value', 'the value stepped');
    assert.deepEqual([duration.role, duration.name, duration.value], ['spin button', `${await tx('popupDuration')}, ${await tx('sec')}`, 8]);

    // A chip that names its value is read again with the new one.
    await app.evaluate('main', "document.getElementById('setting-position').focus(); true");
    heard.mark();
    await press('Right');
    await heard.next(focusEvent('push button', `${await tx('popupPosition')} ${await tx('pos.top-left')}`), 'the position read again');

    // A day chip is a check box too, in a group that the arrows walk.
    await app.evaluate('main', "document.getElementById('setting-schedule').click(); document.querySelector('#sched-days .sched-day').focus(); true");
    heard.mark();
    await press('Right');
    await heard.next(focusEvent('check box', await tx('day.tue')), 'the next day chip');
    await press('space');
    const day = await heard.next((e) => e.type === 'object:state-changed:checked', 'the day chip turned');
    assert.deepEqual([day.name, day.detail1], [await tx('day.tue'), 0]);

    // The start button read again with its new word and the status as its description.
    await app.evaluate('main', "showCenter('home'); document.getElementById('start-btn').focus(); true");
    heard.mark();
    await press('space');
    const start = await heard.next(focusEvent('push button', await tx('stop')), 'the start button read again');
    assert.equal(start.description, await tx('active'));

    // The tree as the reader walks it: the pool's stickers as check boxes, on while active; the
    // add buttons and the do-not-disturb chips by what they do; no glyph in any name.
    const nodes = await page.node.describe();
    const glyphs = nodes.filter((n) => PRIVATE_USE.test(n.name)).map((n) => `${n.role} ${JSON.stringify(n.name)}`);
    assert.deepEqual(glyphs, [], 'names with icon glyphs');
    const named = async (role, name) => {
      const n = nodes.find((m) => m.role === role && m.name === name);
      assert.ok(n, `${role} "${name}" among ${nodes.filter((m) => m.role === role).map((m) => m.name).join(' | ')}`);
      return n.node.states();
    };
    assert.ok((await named('check box', await tx('rem.water'))).includes('checked'), 'an active sticker reads as on');
    assert.ok(!(await named('check box', await tx('rem.knipperen'))).includes('checked'), 'an idle sticker reads as off');
    await named('push button', await tx('addOwnReminder'));
    await named('push button', await tx('addTodayItem'));
    await named('push button', `${await tx('dndFor')} ${await tx('dnd30')}`);
    await named('push button', `${await tx('addTitle')}: ${await tx('preset.lunch')}`);
    await named('heading', await tx('activeReminders'));

    // Tab from the last stop wraps to the first: the focus never leaves the page.
    await app.evaluate('main', "document.querySelector('#dnd-chips [tabindex=\"0\"]').focus(); true");
    heard.mark();
    await press('Tab');
    await heard.next(focusEvent('push button', await tx('navHome')), 'Tab wrapped to the first stop');
  } finally {
    if (heard) await heard.stop();
    if (reader) reader.close();
    await app.stop();
  }
});

// A screen reader that hangs leaves every key unanswered; the bridge then hands the key on by
// itself and says so once per key. The program keeps that off the error stream, unless the
// user's own logging rules ask for Qt's messages.
const HUNG_READER = path.join(__dirname, 'lib', 'hung_reader.py');

async function keysPastAHungReader(env) {
  const app = await startWempo({ a11y: { screenReader: true }, wm: true, env });
  let reader = null;
  let heard = null;
  try {
    await settingsWindowShown(app);
    await app.evaluate('main', "endTour(); window.__keys = 0; document.addEventListener('keydown', () => window.__keys++); true");
    // A screen reader listens to events too; only with such a listener does the bridge ask about keys.
    heard = await listenToEvents(app);
    reader = spawnGroup('/usr/bin/python3', [HUNG_READER], { env: app.env, stdio: ['ignore', 'pipe', 'pipe'] });
    let said = '';
    reader.stdout.on('data', (d) => { said += d; });
    await app.waitFor(() => said.includes('ready'), { what: 'the hung reader registered' });
    await app.run('xdotool', ['windowactivate', '--sync', await app.windowId('main')]);
    for (const k of ['a', 'b', 'c']) await app.run('xdotool', ['key', '--clearmodifiers', k]);
    // Each key reaches the page only once the bridge has given up waiting for the reader.
    await app.waitFor(() => app.evaluate('main', 'window.__keys >= 3'), { timeout: 30000, what: 'the keys in the page' });
    const drained = new Promise((r) => app.proc.stderr.once('end', r));
    process.kill(app.proc.pid, 'SIGTERM');
    await app.exited;
    await drained;
    return app.output;
  } finally {
    await killGroup(reader, 1000);
    if (heard) await heard.stop();
    await app.stop();
  }
}

test('keys left unanswered by a hung screen reader leave nothing on the error stream; the user\'s rules show them',
     { timeout: 180000 }, async () => {
  const asked = await keysPastAHungReader({ QT_LOGGING_RULES: 'default.warning=true' });
  assert.match(asked, /QSpiApplication::keyEventError/);
  const quiet = await keysPastAHungReader({});
  assert.doesNotMatch(quiet, /QSpiApplication::keyEventError/);
});
