'use strict';
// The two pauses on an X11 desktop (Xvfb and openbox): a window made full
// screen, and a minute without input. The pause tests keep one X connection of
// their own and answer from the X server's events, so in steady state they
// make no connection at all; a connection the server breaks is made again.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startWempo, waitFor, spawnGroup, killGroup, errorLines } = require('./lib/harness');
const { invoke } = require('./lib/commands');
const { settingsFile, USUAL_FIELDS } = require('./lib/settings_file');
const { pausedNow, waitForPause } = require('./lib/pauses');
const { pauseConnections, killXClient, xConnects } = require('./lib/x_clients');

const XTERM_CLASS = 'WempoTestXterm';
const FAILED_TEST_LINE = /full-screen test:|idle test:/;
const LOST_LINE = /^pause tests: lost the connection to the X server \(.+\); .+$/gm;

async function startUnderOpenbox(fields) {
  const app = await startWempo({
    wm: true,
    files: { 'settings.json': settingsFile({ on: ['water'], fields: { ...USUAL_FIELDS, ...fields } }) },
  });
  assert.deepEqual(await invoke(app, 'start_tivolo'), { ok: true, value: null });
  await waitFor(async () => (await invoke(app, 'get_timers')).value.water, { what: 'the countdowns published' });
  return app;
}

// An xterm, once the window manager has put it in front; its window id.
async function startXterm(app, args = []) {
  const proc = spawnGroup('xterm', ['-class', XTERM_CLASS, ...args, '-e', 'sleep', '300'],
                          { env: app.env, stdio: 'ignore' });
  const id = await waitFor(async () => {
    const found = await app.run('xdotool', ['search', '--class', XTERM_CLASS]);
    const window = found.stdout.trim().split('\n').filter(Boolean)[0];
    if (!window) return null;
    const active = await app.run('xdotool', ['getactivewindow']);
    return active.stdout.trim() === window ? window : null;
  }, { what: 'xterm in front' });
  return { proc, id };
}

async function isFullscreen(app, id) {
  const r = await app.run('xprop', ['-id', id, '_NET_WM_STATE']);
  return /_NET_WM_STATE_FULLSCREEN/.test(r.stdout);
}

test('under openbox a window made full screen pauses reminders, they run again after it, and asking makes no X connection',
     { timeout: 90000 }, async () => {
  const app = await startUnderOpenbox({ fullscreen_pause: true, idle_pause: true });
  let xterm = null;
  try {
    xterm = await startXterm(app);
    assert.equal(await pausedNow(app, 'water'), false, 'xterm in a window');
    // Both tests are asked every second, before and after the change; neither connects again.
    const made = await xConnects(app, 4000, async () => {
      assert.equal((await app.run('wmctrl', ['-i', '-r', xterm.id, '-b', 'add,fullscreen'])).code, 0);
      await waitFor(() => isFullscreen(app, xterm.id), { what: 'xterm full screen' });
      await waitForPause(app, 'water', true, { what: 'the full-screen pause' });

      assert.equal((await app.run('wmctrl', ['-i', '-r', xterm.id, '-b', 'remove,fullscreen'])).code, 0);
      await waitForPause(app, 'water', false, { what: 'reminders running after full screen' });
    });
    assert.deepEqual(made, [], 'connections made while asking');
    assert.equal((await pauseConnections(app)).length, 1, 'the pause tests hold a connection of their own');
    assert.doesNotMatch(errorLines(app.output).join('\n'), FAILED_TEST_LINE, app.output);
  } finally {
    if (xterm) await killGroup(xterm.proc, 500);
    await app.stop();
  }
});

test('under openbox the away pause holds after a minute without input and ends on input; after the X server breaks the pause tests\' connection, both pauses hold again',
     { timeout: 180000 }, async () => {
  const app = await startUnderOpenbox({ fullscreen_pause: true, idle_pause: true, idle_minutes: 1 });
  let xterm = null;
  try {
    assert.equal((await app.run('xdotool', ['mousemove', '5', '5'])).code, 0);
    const lastInput = Date.now();
    assert.equal(await pausedNow(app, 'water'), false, 'input just now');
    await waitForPause(app, 'water', true, { timeout: 90000, what: 'the away pause' });
    const heldAfter = Date.now() - lastInput;
    assert.ok(heldAfter >= 55000, `the pause held ${heldAfter} ms after the last input, before the minute was up`);

    // The server closes the pause tests' connection; Qt's stays. One
    // connection is made again after the first wait of the back-off (1 s).
    const before = await pauseConnections(app);
    assert.equal(before.length, 1, JSON.stringify(before));
    const made = await xConnects(app, 5000, () => killXClient(app, before[0].base));
    assert.equal(made.length, 1, made.join('\n'));
    assert.equal(app.proc.exitCode, null, 'the program runs on');
    assert.equal((await pauseConnections(app)).length, 1);
    // Still no input: away, as soon as the alarm is set again.
    await waitForPause(app, 'water', true, { timeout: 10000, what: 'the away pause on the new connection' });

    assert.equal((await app.run('xdotool', ['mousemove', '40', '40'])).code, 0);
    await waitForPause(app, 'water', false, { timeout: 10000, what: 'reminders running after input' });

    xterm = await startXterm(app, ['-fullscreen']);
    await waitFor(() => isFullscreen(app, xterm.id), { what: 'xterm full screen' });
    await waitForPause(app, 'water', true, { what: 'the full-screen pause on the new connection' });
    await killGroup(xterm.proc, 500);
    xterm = null;
    await waitForPause(app, 'water', false, { what: 'reminders running once xterm is gone' });

    const lost = app.output.match(LOST_LINE) || [];
    assert.equal(lost.length, 1, app.output);
    assert.doesNotMatch(errorLines(app.output).join('\n'), FAILED_TEST_LINE, app.output);
  } finally {
    if (xterm) await killGroup(xterm.proc, 500);
    await app.stop();
  }
});
