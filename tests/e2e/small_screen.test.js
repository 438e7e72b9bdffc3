'use strict';
// The settings window on screens too small for it: under a real window manager (openbox), the
// window with its frame stays inside the work area, at the largest size of its own shape, and
// its page is drawn at the matching zoom, whole and without scroll bars; hidden and shown
// again it stays so. A screenshot of the whole screen goes to build/screenshots/.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startWempo, waitFor } = require('./lib/harness');
const { SCREENSHOT_DIR } = require('./lib/screenshot');

async function frameExtents(app, id) {
  const m = (await app.run('xprop', ['-id', id, '_NET_FRAME_EXTENTS'])).stdout.match(/= (\d+), (\d+), (\d+), (\d+)/);
  return m ? { left: +m[1], right: +m[2], top: +m[3], bottom: +m[4] } : null;
}

// The settings window in logical pixels, with its frame, once the window manager has framed it
// and the program has fitted it to that frame.
async function framedWindow(app, scale) {
  return waitFor(async () => {
    const g = await app.windowGeometry('main');
    const frame = g && g.mapped && await frameExtents(app, g.id);
    if (!frame) return null;
    const px = (n) => n / scale;
    const box = {
      left: px(g.x - frame.left), top: px(g.y - frame.top),
      right: px(g.x + g.width + frame.right), bottom: px(g.y + g.height + frame.bottom),
      width: px(g.width), height: px(g.height), frame,
    };
    // Settled: two reads a moment apart agree.
    await new Promise((r) => setTimeout(r, 300));
    const again = await app.windowGeometry('main');
    return again.width === g.width && again.height === g.height && again.x === g.x && again.y === g.y && box;
  }, { what: 'the settings window framed and fitted' });
}

const SCREENS = [
  { name: '1024x600', screen: '1024x600x24', env: {}, scale: 1 },
  // 1920 x 1080 at 200 %: a logical screen of 960 x 540.
  { name: '1920x1080-at-200', screen: '1920x1080x24', env: { QT_SCALE_FACTOR: '2' }, scale: 2 },
];

for (const s of SCREENS) {
  test(`on a ${s.name} screen the settings window and its page fit inside the work area`, { timeout: 90000 },
       async () => {
    const app = await startWempo({ wm: true, screen: s.screen, env: s.env });
    try {
      const raw = await app.workArea();
      const area = { x: raw.x / s.scale, y: raw.y / s.scale, width: raw.width / s.scale, height: raw.height / s.scale };
      for (const round of ['first show', 'shown again']) {
        if (round === 'shown again') {
          await app.closeWindow('main');  // only hides it
          await waitFor(async () => !(await app.windowGeometry('main')).mapped, { what: 'the window hidden' });
          assert.equal((await app.runSecond([])).code, 0);
        }
        const box = await framedWindow(app, s.scale);
        const what = `${round}: ${JSON.stringify(box)} in ${JSON.stringify(area)}`;
        assert.ok(box.frame.top > 0, `${what}: the window manager framed it`);
        assert.ok(box.left >= area.x && box.top >= area.y, what);
        assert.ok(box.right <= area.x + area.width + 0.5 && box.bottom <= area.y + area.height + 0.5, what);
        // The largest of its shape: one side uses the whole room the area leaves.
        const roomW = area.width - (box.frame.left + box.frame.right) / s.scale;
        const roomH = area.height - (box.frame.top + box.frame.bottom) / s.scale;
        assert.ok(roomW - box.width < 1.5 || roomH - box.height < 1.5, what);
        assert.ok(Math.abs(box.width / box.height - 1050 / 640) < 0.01, `${what}: the same shape`);
        // The page is laid out at its own size and drawn smaller: nothing is cut or scrolled.
        const page = await app.evaluate('main', `({ w: innerWidth, h: innerHeight,
          sw: document.documentElement.scrollWidth, sh: document.documentElement.scrollHeight })`);
        assert.ok(page.w >= 1050 && page.w <= 1052 && page.h >= 640 && page.h <= 642, `${what}: ${JSON.stringify(page)}`);
        assert.ok(page.sw <= page.w && page.sh <= page.h, `${what}: no scrolling ${JSON.stringify(page)}`);
      }
      fs.mkdirSync(SCREENSHOT_DIR, { recursive: true });
      await app.run('import', ['-window', 'root', path.join(SCREENSHOT_DIR, `small-screen-${s.name}.png`)]);
    } finally {
      await app.stop();
    }
  });
}
