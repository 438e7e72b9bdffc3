'use strict';
// A Wayland-first environment: QT_QPA_PLATFORM=wayland, as desktops and users set it for every
// program, under sway with XWayland and with Qt's Wayland plugin installed. Wempo's windows are
// X11 windows all the same, and the card shows in its corner without taking the focus and out
// of task bars: sway gives every window it manages a task-bar entry (a foreign toplevel) and the
// focus, so the card is one it does not manage. A screenshot goes to build/screenshots/.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startWempo, waitFor } = require('./lib/harness');
const { invoke } = require('./lib/commands');
const { SCREENSHOT_DIR } = require('./lib/screenshot');

test('with QT_QPA_PLATFORM=wayland under sway the windows are X11 windows and the card stays out of the way',
     { timeout: 120000 }, async () => {
  const app = await startWempo({ sway: true, env: { QT_QPA_PLATFORM: 'wayland' } });
  try {
    const ownViews = async () => (await app.sway.views()).filter((v) => v.pid === app.proc.pid);
    const views = await waitFor(async () => {
      const own = await ownViews();
      return own.length ? own : null;
    }, { what: 'the settings window in sway\'s tree' });
    assert.deepEqual(views.map((v) => [v.shell, v.name, v.focused]), [['xwayland', 'Wempo', true]]);
    assert.ok(await app.windowId('main'), 'the settings window is an X11 window');

    assert.equal(await invoke(app, 'set_popup_duration', { secs: 5 }).then((r) => r.ok), true);
    assert.deepEqual(await invoke(app, 'test_popup'), { ok: true, value: null });
    const card = await waitFor(async () => {
      const g = await app.windowGeometry('popup');
      return g && g.mapped && g;
    }, { timeout: 20000, what: 'the card on XWayland' });
    // In the top-right corner of the 1920 x 1080 output, 16 px in.
    assert.deepEqual([card.x, card.y, card.width, card.height], [1920 - 336 - 16, 16, 336, 106]);
    const info = (await app.run('xwininfo', ['-id', card.id])).stdout;
    assert.match(info, /Override Redirect State: yes/);
    // Not a window sway manages: no task-bar entry, and the settings window keeps the focus.
    assert.deepEqual((await ownViews()).map((v) => [v.shell, v.name, v.focused]), [['xwayland', 'Wempo', true]]);

    fs.mkdirSync(SCREENSHOT_DIR, { recursive: true });
    const shot = path.join(SCREENSHOT_DIR, 'sway-card.png');
    const grim = await app.sway.runAs('grim', [path.join(app.sway.runtimeDir, 'shot.png')]);
    assert.equal(grim.code, 0, grim.stderr);
    fs.copyFileSync(path.join(app.sway.runtimeDir, 'shot.png'), shot);
    await waitFor(async () => !(await app.windowGeometry('popup')).mapped, { what: 'the card hidden' });
  } finally {
    await app.stop();
  }
});
