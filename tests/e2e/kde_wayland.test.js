'use strict';
// KDE's Wayland session: KWin 5.27 on a virtual output with XWayland, on wempo's bus. KWin gives
// its window list only to a program whose desktop entry names the interface and the program's
// absolute path; the installed menu entry does, and here the same entry names the build's
// program. A native Wayland window in full screen (a small client of the tests') then holds
// reminders back with "Quiet in fullscreen" on, as long as it is the active window; with the
// setting off, a card shows above it. Without the entry, as for a run from the build tree, the
// window is not seen, and the error stream says why. A screenshot of the card's corner goes to
// build/screenshots/.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startWempo, waitFor, executable, errorLines } = require('./lib/harness');
const { invoke } = require('./lib/commands');
const { settingsFile, USUAL_FIELDS } = require('./lib/settings_file');
const { pausedNow, waitForPause } = require('./lib/pauses');
const { lookAtCorner, keepCorner } = require('./lib/card_view');
const { FULLSCREEN_WINDOW } = require('./lib/kwin_wayland');

const ROOT = path.resolve(__dirname, '..', '..');
const ENTRY = path.join(ROOT, 'packaging', 'linux', 'com.drovane.app.desktop');
const APP_ID = 'wempo-test-fullscreen';
const BLUE = [0, 0, 255];

// A folder of desktop entries holding the installed menu entry, its Exec naming this program.
function entryFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-kde-data-'));
  fs.mkdirSync(path.join(dir, 'applications'));
  const text = fs.readFileSync(ENTRY, 'utf8').replace(/^Exec=\S+/m, `Exec=${fs.realpathSync(executable())}`);
  fs.writeFileSync(path.join(dir, 'applications', path.basename(ENTRY)), text);
  return dir;
}

async function startUnderKWin(fields, dataDirs) {
  const app = await startWempo({
    kwinWayland: { dataDirs },
    files: { 'settings.json': settingsFile({ on: ['water'], fields: { ...USUAL_FIELDS, ...fields } }) },
  });
  assert.deepEqual(await invoke(app, 'start_tivolo'), { ok: true, value: null });
  await waitFor(async () => (await invoke(app, 'get_timers')).value.water, { what: 'the countdowns published' });
  return app;
}

// The native full-screen window, up and active.
async function fullScreenWindow(app) {
  const client = app.kwin.spawn(FULLSCREEN_WINDOW, [APP_ID, '0000ff']);
  await waitFor(async () => (await app.kwin.windows()).some((w) => w.caption === APP_ID && w.active && w.fullScreen),
                { what: `the full-screen window active: ${client.output}` });
  return client;
}

// Makes the window of that caption the active one, through a KWin script.
function activate(app, caption) {
  return app.kwin.evaluate(`var c = workspace.clientList().filter(function (w) {
    return w.caption === ${JSON.stringify(caption)}; })[0]; workspace.activeClient = c; return !!c;`);
}

test('under KWin\'s Wayland session the card shows above a native full-screen window, which pauses reminders with "Quiet in fullscreen" on',
     { timeout: 180000 }, async () => {
  const data = entryFolder();
  const app = await startUnderKWin({ fullscreen_pause: false }, [data]);
  try {
    await fullScreenWindow(app);
    assert.equal(await pausedNow(app, 'water'), false, 'with the setting off nothing pauses');

    assert.equal(await invoke(app, 'set_popup_duration', { secs: 8 }).then((r) => r.ok), true);
    assert.deepEqual(await invoke(app, 'test_popup'), { ok: true, value: null });
    const card = await waitFor(async () => {
      const g = await app.windowGeometry('popup');
      return g && g.mapped && g;
    }, { timeout: 20000, what: 'the card' });
    assert.match((await app.run('xwininfo', ['-id', card.id])).stdout, /Override Redirect State: yes/);
    // Not a window KWin manages (so in no task bar), and the full-screen window keeps the focus.
    const windows = await app.kwin.windows();
    assert.deepEqual(windows.filter((w) => w.active).map((w) => w.caption), [APP_ID]);
    assert.deepEqual(windows.filter((w) => w.pid === app.proc.pid).map((w) => w.caption), ['Wempo']);
    // KWin draws the card's page at its next frame: screenshots until it shows, once faded in.
    const shot = path.join(app.home, 'screen.png');
    const look = await lookAtCorner(() => app.kwin.screenshot(shot), card, BLUE);
    await keepCorner(shot, card, 'card-above-fullscreen-kwin-wayland');
    assert.ok(look.covered && look.behindSeen, `the card over the full-screen window: ${JSON.stringify(look)}`);

    // With the setting on, the active full-screen window holds reminders back; XWayland knows
    // nothing of it, only KWin's window list does.
    assert.deepEqual(await invoke(app, 'set_fullscreen_pause', { enabled: true }), { ok: true, value: null });
    await waitForPause(app, 'water', true, { what: 'the full-screen pause' });
    assert.equal(await activate(app, 'Wempo'), true);
    await waitForPause(app, 'water', false, { what: 'reminders running with the settings window active' });
    assert.equal(await activate(app, APP_ID), true);
    await waitForPause(app, 'water', true, { what: 'the pause with the full-screen window active again' });
    await app.kwin.evaluate(`workspace.activeClient.fullScreen = false; return true;`);
    await waitForPause(app, 'water', false, { what: 'reminders running after full screen' });
    // KWin's list answered: nothing about a pause test that failed, only, maybe, that KWin
    // answered later than the first question's second.
    assert.doesNotMatch(errorLines(app.output).join('\n'), /full-screen test:/, app.output);
  } finally {
    await app.stop();
    fs.rmSync(data, { recursive: true, force: true });
  }
});

test('under KWin\'s Wayland session without the desktop entry a native full-screen window is not seen, and the error stream says why',
     { timeout: 120000 }, async () => {
  const app = await startUnderKWin({ fullscreen_pause: true }, []);
  try {
    await fullScreenWindow(app);
    for (let i = 0; i < 3; i++) assert.equal(await pausedNow(app, 'water'), false, `reading ${i + 1}`);
    assert.match(app.output, /full-screen test: nothing known from .*org_kde_plasma_window_management, which KWin gives only to a program whose desktop entry asks for it/,
                 app.output);
  } finally {
    await app.stop();
  }
});
