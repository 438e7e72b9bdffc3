'use strict';
// The reminder card's window under real window managers, which leave it alone: it is an
// override-redirect window, so no window manager lists it in a task bar, pager or Alt+Tab,
// focuses, hides or places it. Under openbox: at every show it is a notification, untitled, in
// the corner of the work area, and shown without taking the focus from the settings window; a
// click gives it the focus.
// Under KWin, xfwm4 and Mutter with their default settings: a card that comes while another
// program has the focus and the settings window is open, or minimised, is on screen, above that
// program, in its corner. Under openbox, KWin, xfwm4, Mutter and sway: a card that comes while
// a full-screen program has the focus is above it, and stays above another that comes while it
// shows (screenshots of its corner go to build/screenshots/).
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { startWempo, waitFor, killGroup } = require('./lib/harness');
const { invoke } = require('./lib/commands');
const { above, lookAtCorner, keepCorner } = require('./lib/card_view');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function property(app, id, name) {
  return (await app.run('xprop', ['-id', id, name])).stdout;
}

async function activeWindow(app) {
  const m = (await app.run('xprop', ['-root', '_NET_ACTIVE_WINDOW'])).stdout.match(/#\s*(0x[0-9a-f]+)/i);
  return m ? Number.parseInt(m[1], 16) : null;
}

// The windows the window manager manages, which task bars and pagers list.
async function clientList(app) {
  const m = (await app.run('xprop', ['-root', '_NET_CLIENT_LIST'])).stdout.match(/#\s*(.*)$/m);
  return m ? m[1].split(',').map((s) => Number.parseInt(s.trim(), 16)) : [];
}

// A card the window manager leaves alone, a notification with no title of its own, and in no
// list a task bar or pager reads.
async function assertUnmanagedNotification(app, id, what) {
  const info = (await app.run('xwininfo', ['-id', id])).stdout;
  assert.match(info, /Override Redirect State: yes/, what);
  assert.match(info, /Map State: IsViewable/, what);
  const props = (await app.run('xprop', ['-id', id, '_NET_WM_WINDOW_TYPE', 'WM_STATE', '_NET_WM_NAME',
                                         'WM_NAME'])).stdout;
  assert.match(props, /_NET_WM_WINDOW_TYPE\(ATOM\) = _NET_WM_WINDOW_TYPE_NOTIFICATION$/m, what);
  assert.doesNotMatch(props, /window state: Iconic/, `${what}: not hidden`);
  assert.match(props, /_NET_WM_NAME\(UTF8_STRING\) = $/m, what);
  assert.match(props, /WM_NAME\(STRING\) = $/m, what);
  assert.ok(!(await clientList(app)).includes(Number(id)), `${what}: in no task bar or pager`);
}

async function assertInCorner(app, geometry, what) {
  const area = await app.workArea();
  assert.deepEqual([geometry.x, geometry.y, geometry.width, geometry.height],
                   [area.x + area.width - 336 - 16, area.y + 16, 336, 106], what);
}

async function shownCard(app, what) {
  return waitFor(async () => {
    const g = await app.windowGeometry('popup');
    return g && g.mapped && g;
  }, { timeout: 20000, what });
}

// Another program with the keyboard focus: an X11 window of its own, found by its title.
async function focusProgram(app, command, args, title) {
  const proc = spawn(command, args, { env: app.env, stdio: 'ignore', detached: true });
  const id = await waitFor(async () => {
    const r = await app.run('xdotool', ['search', '--onlyvisible', '--name', `^${title}$`]);
    return r.stdout.trim().split('\n').filter(Boolean).pop();
  }, { what: `the window ${title}` });
  await app.run('xdotool', ['windowactivate', '--sync', id]);
  await waitFor(async () => (await activeWindow(app)) === Number(id), { what: `${title} focused` });
  return { id: Number(id), stop: () => killGroup(proc, 500) };
}

test('the card is unmanaged at every show: a notification in its corner, out of Alt+Tab, focused only by a click',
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
      const card = await shownCard(app, `the card, show ${show}`);
      await assertUnmanagedNotification(app, card.id, `show ${show}`);
      await assertInCorner(app, card, `show ${show}`);
      assert.equal(await activeWindow(app), Number(main.id), `show ${show}: the focus stays`);
      assert.deepEqual(await above(app, card.id, [main.id]), [], `show ${show}: above the settings window`);

      if (show === 1) {
        // Alt+Tab from the settings window never lands on the card.
        for (let i = 0; i < 3; i++) {
          await app.run('xdotool', ['key', '--clearmodifiers', 'alt+Tab']);
          await sleep(300);
          assert.equal(await activeWindow(app), Number(main.id), `after Alt+Tab ${i + 1}`);
        }
      } else {
        // A click on the card (not on its buttons) gives it the keyboard focus, as on any window.
        await app.run('xdotool', ['mousemove', String(card.x + 150), String(card.y + 60), 'click', '1']);
        await waitFor(async () => (await app.run('xdotool', ['getwindowfocus'])).stdout.trim() === card.id,
                      { timeout: 3000, what: 'the card focused by a click' });
      }
      await waitFor(async () => !(await app.windowGeometry('popup')).mapped, { what: `the card hidden, show ${show}` });
    }

    // The settings window keeps its task-bar button.
    assert.ok((await clientList(app)).includes(Number(main.id)));
    assert.doesNotMatch(await property(app, main.id, '_NET_WM_STATE'), /SKIP/);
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
      other = await focusProgram(app, 'xmessage', ['-geometry', '300x100+200+200', 'another program'], 'xmessage');
      assert.equal(await invoke(app, 'set_popup_duration', { secs: 3 }).then((r) => r.ok), true);

      for (const settings of ['open', 'minimised']) {
        if (settings === 'minimised') {
          await app.run('xdotool', ['windowminimize', '--sync', main.id]);
          await app.run('xdotool', ['windowactivate', '--sync', String(other.id)]);
          await waitFor(async () => (await activeWindow(app)) === other.id, { what: 'the other program focused again' });
        }
        assert.deepEqual(await invoke(app, 'test_popup'), { ok: true, value: null });
        const card = await shownCard(app, `the card, settings window ${settings}`);
        // Viewable still after the time a window manager takes to hide a window it has just mapped.
        await sleep(500);
        await assertUnmanagedNotification(app, card.id, `settings window ${settings}`);
        await assertInCorner(app, card, `settings window ${settings}`);
        // The program in front keeps the focus, and stays below the card even when it is raised.
        assert.equal(await activeWindow(app), other.id, `settings window ${settings}: the focus stays`);
        await app.run('xdotool', ['windowraise', String(other.id)]);
        await sleep(300);
        assert.deepEqual(await above(app, card.id, [other.id, main.id]), [], `settings window ${settings}`);
        // The settings window keeps its own name: no number for a second window called Wempo.
        assert.doesNotMatch(await property(app, main.id, '_NET_WM_VISIBLE_NAME'), /<\d+>/);
        await waitFor(async () => !(await app.windowGeometry('popup')).mapped,
                      { what: `the card hidden, settings window ${settings}` });
      }
    } finally {
      if (other) await other.stop();
      await app.stop();
    }
  });
}

// The full-screen programs' colours, told apart from the card's in a screenshot.
const BLUE = [0, 0, 255];
const GREEN = [0, 255, 0];
const hex = (rgb) => rgb.map((v) => v.toString(16).padStart(2, '0')).join('');

// Each desktop: how it is started, how a program goes full screen and takes the focus, and how
// its screen is taken.
const FULL_SCREEN_DESKTOPS = [
  { name: 'openbox', start: { wm: 'openbox' } },
  { name: 'kwin', start: { wm: 'kwin' } },
  { name: 'xfwm4', start: { wm: 'xfwm4' } },
  { name: 'mutter', start: { wm: 'mutter' } },
  { name: 'sway', start: { sway: true }, wayland: true },
];

// An X11 terminal in full screen, with the focus.
async function x11FullScreen(app, rgb, title) {
  const program = await focusProgram(app, 'xterm', ['-fullscreen', '-bg', `#${hex(rgb)}`, '-T', title], title);
  await waitFor(async () => /_NET_WM_STATE_FULLSCREEN/.test(await property(app, program.id, '_NET_WM_STATE')),
                { what: `${title} full screen` });
  return program;
}

// A Wayland terminal in full screen under sway, with the focus.
async function swayFullScreen(app, rgb, appId) {
  const foot = app.sway.spawnAs('foot', ['--app-id', appId, '-o', `colors.background=${hex(rgb)}`, 'sleep', '300']);
  await waitFor(async () => (await app.sway.views()).some((v) => v.app_id === appId && v.focused),
                { what: `${appId} in front` });
  await app.sway.swaymsg([`[app_id="${appId}"]`, 'fullscreen', 'enable']);
  await waitFor(async () => (await app.sway.views()).some((v) => v.app_id === appId && v.fullscreen_mode === 1 && v.focused),
                { what: `${appId} full screen with the focus` });
  return { appId, stop: () => killGroup(foot, 500) };
}

for (const desktop of FULL_SCREEN_DESKTOPS) {
  test(`under ${desktop.name} a card that comes while a full-screen program has the focus is above it`,
       { timeout: 120000 }, async () => {
    // "Quiet in fullscreen" is off, as it is by default.
    const app = await startWempo(desktop.start);
    const programs = [];
    const shot = path.join(app.home, 'screen.png');
    const shoot = async () => {
      if (desktop.wayland) {
        const r = await app.sway.runAs('grim', [path.join(app.sway.runtimeDir, 'screen.png')]);
        assert.equal(r.code, 0, r.stderr);
        fs.copyFileSync(path.join(app.sway.runtimeDir, 'screen.png'), shot);
      } else {
        const r = await app.run('import', ['-window', 'root', shot]);
        assert.equal(r.code, 0, r.stderr);
      }
      return shot;
    };
    // The program in front keeps the focus while the card shows.
    const inFront = async (program) => (desktop.wayland
      ? (await app.sway.views()).some((v) => v.app_id === program.appId && v.focused)
      : (await activeWindow(app)) === program.id);
    try {
      const fullScreen = desktop.wayland ? swayFullScreen : x11FullScreen;
      programs.push(await fullScreen(app, BLUE, 'wempo-test-blue'));
      assert.equal(await invoke(app, 'set_popup_duration', { secs: 8 }).then((r) => r.ok), true);
      assert.deepEqual(await invoke(app, 'test_popup'), { ok: true, value: null });
      const card = await shownCard(app, 'the card');
      await assertUnmanagedNotification(app, card.id, desktop.name);
      await assertInCorner(app, card, desktop.name);
      if (!desktop.wayland) assert.deepEqual(await above(app, card.id, [programs[0].id]), [], 'stacking');
      const look = await lookAtCorner(shoot, card, BLUE);
      await keepCorner(shot, card, `card-above-fullscreen-${desktop.name}`);
      assert.ok(look.covered && look.behindSeen, `the card over the full-screen window: ${JSON.stringify(look)}`);
      assert.ok(await inFront(programs[0]), 'the full-screen program keeps the focus');

      if (!desktop.wayland) {
        // Another full-screen program comes and takes the focus while the card shows.
        programs.push(await fullScreen(app, GREEN, 'wempo-test-green'));
        assert.deepEqual(await above(app, card.id, programs.map((p) => p.id)), [], 'stacking with a second one');
        const second = await lookAtCorner(shoot, card, GREEN);
        await keepCorner(shot, card, `card-above-fullscreen-${desktop.name}-second`);
        assert.ok(second.covered && second.behindSeen, `the card over the second one: ${JSON.stringify(second)}`);
        assert.ok((await app.windowGeometry('popup')).mapped, 'the card still shows');
      }
    } finally {
      for (const p of programs) await p.stop();
      await app.stop();
    }
  });
}
