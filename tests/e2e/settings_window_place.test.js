'use strict';
// Where the settings window opens under real window managers with a top bar (a window that
// reserves the screen's top 32 pixels, as GNOME's does): its frame, title bar included, is
// centred in the work area, at the first show and, where the window manager can close it, when
// it is shown again.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startWempo, waitFor, spawnGroup, killGroup } = require('./lib/harness');

const TOP_BAR = 32;

// A window that reserves the top of the screen, as a desktop's top bar does.
async function startTopBar(app) {
  const bar = spawnGroup('xmessage', ['-geometry', `1920x${TOP_BAR}+0+0`, '-title', 'top bar', 'top bar'],
                         { env: app.env, stdio: 'ignore' });
  const id = await waitFor(async () => (await app.run('xdotool', ['search', '--name', '^top bar$'])).stdout.trim(),
                           { what: 'the top bar' });
  await app.run('xprop', ['-id', id, '-f', '_NET_WM_WINDOW_TYPE', '32a', '-set', '_NET_WM_WINDOW_TYPE',
                          '_NET_WM_WINDOW_TYPE_DOCK']);
  await app.run('xprop', ['-id', id, '-f', '_NET_WM_STRUT_PARTIAL', '32c', '-set', '_NET_WM_STRUT_PARTIAL',
                          `0,0,${TOP_BAR},0,0,0,0,0,0,1919,0,0`]);
  await app.run('xprop', ['-id', id, '-f', '_NET_WM_STRUT', '32c', '-set', '_NET_WM_STRUT', `0,0,${TOP_BAR},0`]);
  // The app's helpers exist only once it has started: the root window is read here.
  await waitFor(async () => new RegExp(`= 0, ${TOP_BAR}, `).test((await app.run('xprop', ['-root', '_NET_WORKAREA'])).stdout),
                { what: 'the work area below the top bar' });
  return bar;
}

// The settings window's frame on screen, once framed and settled (two reads a moment apart agree).
async function frameOf(app) {
  return waitFor(async () => {
    const g = await app.windowGeometry('main');
    const extents = g && g.mapped &&
      (await app.run('xprop', ['-id', g.id, '_NET_FRAME_EXTENTS'])).stdout.match(/= (\d+), (\d+), (\d+), (\d+)/);
    if (!extents) return null;
    const [left, right, top, bottom] = extents.slice(1).map(Number);
    await new Promise((r) => setTimeout(r, 300));
    const again = await app.windowGeometry('main');
    if (again.x !== g.x || again.y !== g.y) return null;
    return { left: g.x - left, top: g.y - top, right: g.x + g.width + right, bottom: g.y + g.height + bottom, top_edge: top };
  }, { what: 'the settings window framed and settled' });
}

// Mutter, started bare here, has no key bindings: Alt+F4 cannot close (hide) the window there.
const MANAGERS = [{ wm: 'mutter', rounds: ['first show'] },
  { wm: 'openbox', rounds: ['first show', 'shown again'] }, { wm: 'xfwm4', rounds: ['first show', 'shown again'] }];

for (const { wm, rounds } of MANAGERS) {
  test(`under ${wm} with a top bar the settings window's frame is centred in the work area`, { timeout: 90000 },
       async () => {
    let bar = null;
    const app = await startWempo({ wm, prepare: async (a) => { bar = await startTopBar(a); } });
    try {
      const area = await app.workArea();
      for (const round of rounds) {
        if (round === 'shown again') {
          await app.closeWindow('main');  // only hides it
          await waitFor(async () => !(await app.windowGeometry('main')).mapped, { what: 'the window hidden' });
          assert.equal((await app.runSecond([])).code, 0);
        }
        const frame = await frameOf(app);
        const what = `${round}: frame ${JSON.stringify(frame)} in ${JSON.stringify(area)}`;
        assert.ok(frame.top_edge > 0, `${what}: the window manager gave it a title bar`);
        // Centred to the half pixel an odd leftover leaves.
        assert.ok(Math.abs(frame.left + frame.right - (2 * area.x + area.width)) <= 1, what);
        assert.ok(Math.abs(frame.top + frame.bottom - (2 * area.y + area.height)) <= 1, what);
      }
    } finally {
      if (bar) await killGroup(bar, 500);
      await app.stop();
    }
  });
}
