'use strict';
// Wempo on a Wayland desktop: sway, headless, with XWayland. Wempo's windows
// are X11 windows there, managed by sway.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startWempo } = require('./lib/harness');

test('under sway wempo starts on XWayland and both pages load', { timeout: 120000 }, async () => {
  const app = await startWempo({ sway: true });
  try {
    assert.equal(app.env.WAYLAND_DISPLAY, app.sway.env.WAYLAND_DISPLAY);
    assert.equal(app.env.DISPLAY, app.sway.env.DISPLAY);
    for (const label of ['main', 'popup']) {
      assert.equal(await app.evaluate(label, 'typeof window.__WEMPO__'), 'object', label);
    }
    const views = await app.waitFor(async () => {
      const own = (await app.sway.views()).filter((v) => v.pid === app.proc.pid);
      return own.length ? own : null;
    }, { timeout: 10000, what: 'the settings window in sway\'s tree' });
    assert.deepEqual(views.map((v) => [v.shell, v.name]), [['xwayland', 'Wempo']]);
    assert.ok(await app.windowId('main'), 'the settings window on XWayland');
  } finally {
    await app.stop();
  }
});
