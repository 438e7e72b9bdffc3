'use strict';
// The reminder card's window under a real window manager (openbox): at every show it has no
// task-bar button and no pager entry, stays out of Alt+Tab, and keeps the rest of what it is:
// above other windows, frameless, a utility window, in the corner of the work area, and
// shown without taking the focus from the settings window.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startWempo, waitFor } = require('./lib/harness');
const { invoke } = require('./lib/commands');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function property(app, id, name) {
  return (await app.run('xprop', ['-id', id, name])).stdout;
}

// The atoms of a window's _NET_WM_STATE, sorted.
async function wmState(app, id) {
  const m = (await property(app, id, '_NET_WM_STATE')).match(/=\s*(.*)$/m);
  return m ? m[1].split(',').map((s) => s.trim()).filter(Boolean).sort() : [];
}

async function activeWindow(app) {
  const m = (await app.run('xprop', ['-root', '_NET_ACTIVE_WINDOW'])).stdout.match(/#\s*(0x[0-9a-f]+)/i);
  return m ? Number.parseInt(m[1], 16) : null;
}

test('the card has no task-bar button or pager entry at every show, stays out of Alt+Tab and keeps its manners',
     { timeout: 120000 }, async () => {
  const app = await startWempo({ wm: true });
  try {
    const main = await waitFor(async () => {
      const g = await app.windowGeometry('main');
      return g && g.mapped && g;
    }, { what: 'the settings window' });
    await app.run('xdotool', ['windowactivate', '--sync', main.id]);
    await waitFor(async () => (await activeWindow(app)) === Number(main.id), { what: 'the settings window focused' });
    assert.equal(await invoke(app, 'set_popup_duration', { secs: 3 }).then((r) => r.ok), true);

    for (const show of [1, 2]) {
      assert.deepEqual(await invoke(app, 'test_popup'), { ok: true, value: null });
      // The second preview waits out the 5 s gap after the first one was hidden.
      const card = await waitFor(async () => {
        const g = await app.windowGeometry('popup');
        return g && g.mapped && g;
      }, { timeout: 20000, what: `the card, show ${show}` });
      const state = await waitFor(async () => {
        const atoms = await wmState(app, card.id);
        return atoms.includes('_NET_WM_STATE_ABOVE') && atoms;
      }, { what: 'the window manager managing the card' });
      assert.deepEqual(state, ['_NET_WM_STATE_ABOVE', '_NET_WM_STATE_SKIP_PAGER', '_NET_WM_STATE_SKIP_TASKBAR'],
                       `show ${show}`);

      // The rest of the card stays as it was: a frameless utility window in the top-right
      // corner of the work area that did not take the focus.
      assert.match(await property(app, card.id, '_NET_WM_WINDOW_TYPE'), /= _NET_WM_WINDOW_TYPE_UTILITY\b/);
      assert.match(await property(app, card.id, '_NET_FRAME_EXTENTS'), /= 0, 0, 0, 0$/m);
      const area = await app.workArea();
      assert.deepEqual([card.x, card.y, card.width, card.height],
                       [area.x + area.width - 336 - 16, area.y + 16, 336, 106], `show ${show}`);
      assert.equal(await activeWindow(app), Number(main.id), `show ${show}: the focus stays`);

      if (show === 1) {
        // Alt+Tab from the settings window never lands on the card.
        for (let i = 0; i < 3; i++) {
          await app.run('xdotool', ['key', '--clearmodifiers', 'alt+Tab']);
          await sleep(300);
          assert.equal(await activeWindow(app), Number(main.id), `after Alt+Tab ${i + 1}`);
        }
      }
      await waitFor(async () => !(await app.windowGeometry('popup')).mapped, { what: `the card hidden, show ${show}` });
    }

    // The settings window keeps its task-bar button.
    assert.deepEqual((await wmState(app, main.id)).filter((a) => /SKIP/.test(a)), []);
  } finally {
    await app.stop();
  }
});
