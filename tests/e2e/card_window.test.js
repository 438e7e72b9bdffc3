'use strict';
// The reminder card's window under real window managers. Under openbox: at every show it has
// no task-bar button and no pager entry, stays out of Alt+Tab, and keeps the rest of what it
// is: above other windows, frameless, a notification, in the corner of the work area, and
// shown without taking the focus from the settings window. Under KWin, xfwm4 and Mutter with
// their default settings: a card that comes while another program has the focus and the
// settings window is open, or minimised, is on screen, above that program, in its corner.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const { startWempo, waitFor, killGroup } = require('./lib/harness');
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

// What keeps a card on screen whatever has the focus: the notification type, and no tie to the
// program's other windows (transient-for, group leader, client leader) that a window manager
// could hide it with; and no title of its own.
async function assertNotification(app, id) {
  const props = (await app.run('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE', 'WM_TRANSIENT_FOR', 'WM_HINTS',
                                         'WM_CLIENT_LEADER', '_NET_WM_NAME', 'WM_NAME'])).stdout;
  assert.match(props, /_NET_WM_WINDOW_TYPE\(ATOM\) = _NET_WM_WINDOW_TYPE_NOTIFICATION, _NET_WM_WINDOW_TYPE_UTILITY$/m);
  assert.match(props, /WM_TRANSIENT_FOR:\s+not found/);
  assert.match(props, /WM_CLIENT_LEADER:\s+not found/);
  assert.doesNotMatch(props, /group leader/);
  assert.match(props, /_NET_WM_NAME\(UTF8_STRING\) = $/m);
  assert.match(props, /WM_NAME\(STRING\) = $/m);
}

// The managed windows, bottom first.
async function stacking(app) {
  const m = (await app.run('xprop', ['-root', '_NET_CLIENT_LIST_STACKING'])).stdout.match(/#\s*(.*)$/m);
  return m ? m[1].split(',').map((s) => Number.parseInt(s.trim(), 16)) : [];
}

// Another program with the keyboard focus: a small X11 window of its own.
async function focusAnotherProgram(app) {
  const other = spawn('xmessage', ['-geometry', '300x100+200+200', 'another program'],
                      { env: app.env, stdio: 'ignore', detached: true });
  const id = await waitFor(async () => {
    const r = await app.run('xdotool', ['search', '--onlyvisible', '--name', '^xmessage$']);
    return r.stdout.trim().split('\n').filter(Boolean).pop();
  }, { what: 'the other program\'s window' });
  await app.run('xdotool', ['windowactivate', '--sync', id]);
  await waitFor(async () => (await activeWindow(app)) === Number(id), { what: 'the other program focused' });
  return { id: Number(id), stop: () => killGroup(other, 500) };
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

      // A notification (a utility window where notifications are unknown), in no window group
      // with the settings window and with no title, frameless, in the top-right corner of the
      // work area, that did not take the focus.
      await assertNotification(app, card.id);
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

for (const wm of ['kwin', 'xfwm4', 'mutter']) {
  test(`under ${wm} a card is on screen while another program has the focus, the settings window open or minimised`,
       { timeout: 120000 }, async () => {
    const app = await startWempo({ wm });
    let other = null;
    try {
      const main = await waitFor(async () => {
        const g = await app.windowGeometry('main');
        return g && g.mapped && g;
      }, { what: 'the settings window' });
      other = await focusAnotherProgram(app);
      assert.equal(await invoke(app, 'set_popup_duration', { secs: 3 }).then((r) => r.ok), true);

      for (const settings of ['open', 'minimised']) {
        if (settings === 'minimised') {
          await app.run('xdotool', ['windowminimize', '--sync', main.id]);
          await app.run('xdotool', ['windowactivate', '--sync', String(other.id)]);
          await waitFor(async () => (await activeWindow(app)) === other.id, { what: 'the other program focused again' });
        }
        assert.deepEqual(await invoke(app, 'test_popup'), { ok: true, value: null });
        const card = await waitFor(async () => {
          const id = await app.windowId('popup');
          const state = id && (await app.run('xprop', ['-id', id, 'WM_STATE'])).stdout;
          return state && /window state: (Normal|Iconic)/.test(state) && id;
        }, { timeout: 20000, what: `the card managed, settings window ${settings}` });
        // Viewable, in the normal state, not hidden: what a user sees. Given the time a window
        // manager takes to hide a window it has just mapped.
        await new Promise((r) => setTimeout(r, 500));
        const geometry = await app.windowGeometry('popup');
        assert.equal(geometry.mapped, true, `settings window ${settings}: the card is viewable`);
        assert.match((await app.run('xprop', ['-id', card, 'WM_STATE'])).stdout, /window state: Normal/);
        const state = await wmState(app, card);
        assert.ok(!state.includes('_NET_WM_STATE_HIDDEN'), `settings window ${settings}: ${state}`);
        for (const hint of ['_NET_WM_STATE_SKIP_PAGER', '_NET_WM_STATE_SKIP_TASKBAR'])
          assert.ok(state.includes(hint), `settings window ${settings}: ${hint} in ${state}`);
        await assertNotification(app, card);
        const area = await app.workArea();
        assert.deepEqual([geometry.x, geometry.y, geometry.width, geometry.height],
                         [area.x + area.width - 336 - 16, area.y + 16, 336, 106], `settings window ${settings}`);
        // The program in front keeps the focus, and stays below the card even when it is raised
        // (xfwm4 keeps notifications in a layer above, without the state hint).
        assert.equal(await activeWindow(app), other.id, `settings window ${settings}: the focus stays`);
        await app.run('xdotool', ['windowraise', String(other.id)]);
        const order = await waitFor(async () => {
          const list = await stacking(app);
          return list.includes(other.id) && list;
        }, { what: 'the stacking order' });
        assert.ok(order.indexOf(Number(card)) > order.indexOf(other.id), `settings window ${settings}: stacking ${order}`);
        // The settings window keeps its own name: no number for a second window called Wempo.
        assert.doesNotMatch((await app.run('xprop', ['-id', main.id, '_NET_WM_VISIBLE_NAME'])).stdout, /<\d+>/);
        await waitFor(async () => !(await app.windowGeometry('popup')).mapped,
                      { what: `the card hidden, settings window ${settings}` });
      }
    } finally {
      if (other) await other.stop();
      await app.stop();
    }
  });
}
