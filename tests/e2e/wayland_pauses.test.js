'use strict';
// The two pauses on a Wayland desktop: sway headless, whose compositor tells
// which window is in front and when the user went idle; the desktops'
// idle-inhibition services on the session bus (GNOME, KDE) for the
// compositors that tell no client which window is in front; and GNOME's
// compositor, Mutter, headless, which tells its idle time only on the bus.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startWempo, waitFor, errorLines } = require('./lib/harness');
const { invoke } = require('./lib/commands');
const { settingsFile, USUAL_FIELDS } = require('./lib/settings_file');
const { pausedNow, waitForPause } = require('./lib/pauses');
const { startInhibitor, INHIBIT_IDLE, INHIBIT_LOGOUT } = require('./lib/inhibitors');
const { startMutter } = require('./lib/mutter');
const { startBusMonitor } = require('./lib/bus_monitor');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const FOOT = 'wempo-test-foot';

async function startUnderSway(fields, options = {}) {
  const app = await startWempo({
    sway: true,
    files: { 'settings.json': settingsFile({ on: ['water'], fields: { ...USUAL_FIELDS, ...fields } }) },
    ...options,
  });
  assert.deepEqual(await invoke(app, 'start_tivolo'), { ok: true, value: null });
  await waitFor(async () => (await invoke(app, 'get_timers')).value.water, { what: 'the countdowns published' });
  return app;
}

// Nothing about a pause test that failed: the desktop answered both (later than a first
// question's second, maybe, on a busy machine).
function assertNoPauseTestLines(app) {
  assert.doesNotMatch(errorLines(app.output).join('\n'), /full-screen test:|idle test:/, app.output);
}

test('a Wayland window made full screen under sway pauses reminders, and they run again after it',
     { timeout: 120000 }, async () => {
  const app = await startUnderSway({ fullscreen_pause: true });
  try {
    const foot = app.sway.spawnAs('foot', ['--app-id', FOOT, 'sleep', '300']);
    await waitFor(async () => (await app.sway.views()).some((v) => v.app_id === FOOT && v.focused),
                  { what: 'foot in front' });
    assert.equal(await pausedNow(app, 'water'), false, 'foot in a window');

    await app.sway.swaymsg([`[app_id="${FOOT}"]`, 'fullscreen', 'enable']);
    await waitFor(async () => (await app.sway.views()).some((v) => v.app_id === FOOT && v.fullscreen_mode === 1),
                  { what: 'foot full screen' });
    // XWayland knows nothing of it: only the compositor can tell.
    const active = await app.run('xprop', ['-root', '_NET_ACTIVE_WINDOW']);
    assert.match(active.stdout, /# 0x0\b|not found/, active.stdout);
    await waitForPause(app, 'water', true, { what: 'the full-screen pause' });

    // Still full screen, but on a workspace not shown: not in front, so no pause.
    await app.sway.swaymsg(['workspace', '2']);
    await waitForPause(app, 'water', false, { what: 'reminders running with foot out of sight' });
    await app.sway.swaymsg(['workspace', '1']);
    await waitForPause(app, 'water', true, { what: 'the full-screen pause with foot back in front' });

    await app.sway.swaymsg([`[app_id="${FOOT}"]`, 'fullscreen', 'disable']);
    await waitForPause(app, 'water', false, { what: 'reminders running after full screen' });
    foot.kill('SIGTERM');
    assertNoPauseTestLines(app);
  } finally {
    await app.stop();
  }
});

test('with no input the away pause holds through sway\'s idle protocol and ends when the pointer moves',
     { timeout: 150000 }, async () => {
  const app = await startUnderSway({ idle_pause: true, idle_minutes: 1 });
  try {
    const started = Date.now();
    assert.equal(await pausedNow(app, 'water'), false, 'just started');
    await waitForPause(app, 'water', true, { timeout: 90000, what: 'the away pause' });
    const heldAfter = Date.now() - started;
    assert.ok(heldAfter >= 55000, `the pause held after ${heldAfter} ms, before the minute was up`);

    // The pointer moved on sway's seat: input, as the compositor counts it.
    await app.sway.swaymsg(['seat', '-', 'cursor', 'move', '5', '5']);
    await waitForPause(app, 'water', false, { timeout: 10000, what: 'reminders running after the pointer moved' });
    assertNoPauseTestLines(app);
  } finally {
    await app.stop();
  }
});

test('on a Wayland desktop a program that keeps the session from going idle pauses reminders (GNOME, KDE)',
     { timeout: 120000 }, async () => {
  for (const desktop of ['gnome', 'kde']) {
    let inhibitor = null;
    const app = await startUnderSway({ fullscreen_pause: true }, {
      prepare: async (a) => { inhibitor = await startInhibitor(a.busAddress, desktop); },
    });
    try {
      assert.equal(await pausedNow(app, 'water'), false, `${desktop}: nothing inhibited`);
      inhibitor.set(INHIBIT_IDLE);
      await waitForPause(app, 'water', true, { what: `${desktop}: the pause while idle is inhibited` });
      if (desktop === 'gnome') {
        // Only the idle flag counts: a program that only holds off logging out is not showing anything.
        inhibitor.set(INHIBIT_LOGOUT);
        await waitForPause(app, 'water', false, { what: 'gnome: running with only logout inhibited' });
        assert.ok(inhibitor.calls.length > 0 && inhibitor.calls.every(([m, flags]) => m === 'IsInhibited' && flags === 8),
                  JSON.stringify(inhibitor.calls));
      } else {
        inhibitor.set(0);
        await waitForPause(app, 'water', false, { what: 'kde: running once nothing is inhibited' });
        assert.ok(inhibitor.calls.length > 0 && inhibitor.calls.every(([m]) => m === 'HasInhibit'));
      }
    } finally {
      await app.stop();
      if (inhibitor) await inhibitor.stop();
    }
  }
});

test('on the session bus nothing is asked while nothing changes, and a service that leaves and comes back is followed',
     { timeout: 150000 }, async () => {
  let gnome = null;
  let kde = null;
  let monitor = null;
  const app = await startUnderSway({ fullscreen_pause: true }, {
    prepare: async (a) => {
      monitor = await startBusMonitor(a.busAddress);
      gnome = await startInhibitor(a.busAddress, 'gnome');
      kde = await startInhibitor(a.busAddress, 'kde');
    },
  });
  try {
    assert.equal(await pausedNow(app, 'water'), false, 'nothing inhibited');
    // Half a minute in which nothing changes: the services told everything already.
    const before = monitor.calls.length;
    await sleep(30000);
    const asked = monitor.calls.slice(before);
    assert.ok(asked.length <= 2, `${asked.length} calls in 30 s: ${asked.map((c) => c.member).join(' ')}`);

    // GNOME's service leaves: KDE's answers.
    await gnome.stop();
    kde.set(INHIBIT_IDLE);
    await waitForPause(app, 'water', true, { what: 'the pause from KDE\'s service with GNOME\'s gone' });
    // GNOME's comes back (a new process): asked again, and its answer counts before KDE's.
    gnome = await startInhibitor(app.busAddress, 'gnome');
    await waitForPause(app, 'water', false, { what: 'running: GNOME\'s service back, nothing inhibited there' });
    gnome.set(INHIBIT_IDLE);
    await waitForPause(app, 'water', true, { what: 'the pause from GNOME\'s service once it is back' });
    gnome.set(0);
    await waitForPause(app, 'water', false, { what: 'running once GNOME\'s inhibitor went' });
    assert.deepEqual(gnome.calls, [['IsInhibited', 8], ['IsInhibited', 8], ['IsInhibited', 8]],
                     'asked when it came, then once per inhibitor added or removed');
    assertNoPauseTestLines(app);
  } finally {
    await app.stop();
    if (monitor) await monitor.stop();
    if (gnome) await gnome.stop();
    if (kde) await kde.stop();
  }
});

test('under GNOME\'s compositor (Mutter, headless) the pauses come from the session bus: the inhibitor and Mutter\'s idle monitor',
     { timeout: 150000 }, async () => {
  let mutter = null;
  let inhibitor = null;
  let monitor = null;
  const app = await startWempo({
    files: { 'settings.json': settingsFile({ on: ['water'], fields: {
      ...USUAL_FIELDS, fullscreen_pause: true, idle_pause: true, idle_minutes: 1 } }) },
    prepare: async (a) => {
      monitor = await startBusMonitor(a.busAddress);
      mutter = await startMutter(a.busAddress);
      inhibitor = await startInhibitor(a.busAddress, 'gnome');
      Object.assign(a.env, mutter.env, { XDG_SESSION_TYPE: 'wayland', XDG_CURRENT_DESKTOP: 'GNOME' });
    },
  });
  try {
    await mutter.resetIdletime();
    const started = Date.now();
    assert.deepEqual(await invoke(app, 'start_tivolo'), { ok: true, value: null });
    await waitFor(async () => (await invoke(app, 'get_timers')).value.water, { what: 'the countdowns published' });
    assert.equal(await pausedNow(app, 'water'), false, 'just started');

    // A video player keeps the session from going idle: Mutter tells no client which window is in front.
    inhibitor.set(INHIBIT_IDLE);
    await waitForPause(app, 'water', true, { what: 'the pause while idle is inhibited' });
    inhibitor.set(0);
    await waitForPause(app, 'water', false, { what: 'running once nothing is inhibited' });

    // A minute without input, as Mutter's idle monitor counts it.
    await waitForPause(app, 'water', true, { timeout: 90000, what: 'the away pause' });
    assert.ok(Date.now() - started >= 55000, `the away pause held after ${Date.now() - started} ms`);
    assert.ok(await mutter.idletime() >= 60000);
    // Told by Mutter's watches, not asked each pass: one idle watch, and once
    // it fired the user-active watch and one reading of the idle time.
    const asked = monitor.calls.filter((c) => c.destination === 'org.gnome.Mutter.IdleMonitor' &&
                                              c.sender !== mutter.ownName()).map((c) => c.member);
    assert.deepEqual(asked.sort(), ['AddIdleWatch', 'AddUserActiveWatch', 'GetIdletime'], JSON.stringify(asked));
    await mutter.resetIdletime();
    await waitForPause(app, 'water', false, { timeout: 10000, what: 'running after input' });
    // Mutter offers neither a window list nor an idle protocol; the bus answered both, so nothing is told.
    assertNoPauseTestLines(app);
  } finally {
    await app.stop();
    if (monitor) await monitor.stop();
    if (inhibitor) await inhibitor.stop();
    if (mutter) await mutter.stop();
  }
});
