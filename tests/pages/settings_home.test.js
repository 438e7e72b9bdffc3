// Home view: the centre views, the start button with its jump to the progress view, and the
// rings that follow the native countdowns only while shown.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { settingsPages, settle, callsOf, clearCalls, domClick, setVisibility } = require('./lib/settings_helpers');


const env = settingsPages();
const open = (opts = {}) => env.open({ clear: true, ...opts });

const views = (page) => page.evaluate(() => ({
  current: currentView,
  shown: ['home-view', 'settings-view', 'progress-view'].filter((id) => !document.getElementById(id).classList.contains('hidden')),
  nav: [...document.querySelectorAll('.sb-icon.active')].map((b) => b.id),
  entering: ['home-view', 'settings-view', 'progress-view'].filter((id) => document.getElementById(id).classList.contains('view-enter')),
}));

test('showCenter shows one view and marks its button; the view already shown replays nothing', async () => {
  const s = await open();
  try {
    assert.deepEqual(await views(s.page), { current: 'home', shown: ['home-view'], nav: ['nav-home'], entering: [] });
    await domClick(s.page, '#nav-home');
    assert.deepEqual((await views(s.page)).entering, [], 'home again: no animation');
    await domClick(s.page, '#nav-settings');
    assert.deepEqual(await views(s.page), { current: 'settings', shown: ['settings-view'], nav: ['nav-settings'],
      entering: ['settings-view'] });
    await s.page.evaluate(() => document.getElementById('settings-view').classList.remove('view-enter'));
    await domClick(s.page, '#nav-settings');
    assert.deepEqual((await views(s.page)).entering, []);
    await domClick(s.page, '#nav-progress');
    assert.deepEqual((await views(s.page)).shown, ['progress-view']);
    assert.deepEqual((await views(s.page)).nav, ['nav-progress']);
    await s.page.evaluate(() => showCenter('nowhere'));
    assert.equal((await views(s.page)).current, 'progress');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

function tracking(today, done, skipped = {}, snoozed = {}) {
  return JSON.stringify({ today, days: { [today]: { done, skipped, snoozed }, '2000-01-01': { done: { water: 50 } } } });
}

test('the start button: baseline, start, stop; the progress view opens only when the day grew', async () => {
  const s = await open();
  try {
    const today = await s.page.evaluate(() => todayStr());
    const look = () => s.page.evaluate(() => ({
      active: isActive,
      prefix: document.getElementById('start-prefix').textContent,
      label: document.getElementById('start-label').textContent,
      status: document.getElementById('status').className,
    }));
    assert.deepEqual(await look(), { active: false, prefix: 'give me a', label: 'WEMPO', status: 'c-status off' });

    await s.setReply('get_tracking', tracking(today, { water: 2 }, { ogen: 1 }));
    await domClick(s.page, '#start-btn');
    await settle(s.page);
    assert.deepEqual((await s.calls()).map((c) => c.name), ['get_tracking', 'start_tivolo']);
    assert.equal(await s.page.evaluate(() => statsBaseline), 3);
    await s.page.clock.runFor(160);
    const running = await look();
    assert.deepEqual([running.active, running.prefix, running.label, running.status], [true, 'tap to', 'STOP', 'c-status on']);

    // Nothing new: the home view stays.
    await clearCalls(s);
    await domClick(s.page, '#start-btn');
    await settle(s.page);
    assert.deepEqual((await s.calls()).map((c) => c.name), ['stop_tivolo', 'get_tracking']);
    assert.equal((await views(s.page)).current, 'home');
    await s.page.clock.runFor(160);
    assert.equal((await look()).label, 'WEMPO');

    // Start again (baseline 3), a snooze is recorded, stop: the progress view.
    await domClick(s.page, '#start-btn');
    await settle(s.page);
    await s.setReply('get_tracking', tracking(today, { water: 2 }, { ogen: 1 }, { nek: 1 }));
    await domClick(s.page, '#start-btn');
    await settle(s.page);
    assert.equal((await views(s.page)).current, 'progress');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('a page loaded under running reminders opens the progress view at the first stop when the day holds anything', async () => {
  const s = await open({ replies: { is_active: true } });
  try {
    const today = await s.page.evaluate(() => todayStr());
    await s.setReply('get_tracking', tracking(today, {}, { water: 1 }));
    await domClick(s.page, '#start-btn');
    await settle(s.page);
    assert.equal((await views(s.page)).current, 'progress');
    assert.equal(await s.page.evaluate(() => isActive), false);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('refused start or stop keeps the state; unreadable statistics count as nothing', async () => {
  const s = await open();
  try {
    await s.setReply('start_tivolo', { reject: 'no' });
    await domClick(s.page, '#start-btn');
    await settle(s.page);
    await s.page.clock.runFor(200);
    assert.deepEqual(await s.page.evaluate(() => [isActive, document.getElementById('start-btn').className]),
      [false, 'wempo-btn']);

    for (const bad of ['not json', { reject: 'x' }, '[]', '{"days":{"x":1}}', null]) {
      await s.setReply('get_tracking', bad);
      assert.equal(await s.page.evaluate(() => todayActionTotal()), 0, JSON.stringify(bad));
    }

    await s.setReply('start_tivolo', null);
    await domClick(s.page, '#start-btn');
    await settle(s.page);
    await s.setReply('stop_tivolo', { reject: 'no' });
    await domClick(s.page, '#start-btn');
    await settle(s.page);
    assert.equal(await s.page.evaluate(() => isActive), true);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('rings: fill from the countdowns only while running and not snoozed; a restart jumps back without animation', async () => {
  const s = await open({ replies: { is_active: true } });
  try {
    const now = await s.page.evaluate(() => Date.now());
    await s.setReply('get_timers', { water: [now - 900000, 1800000], ogen: [now - 60000, 1200000], adem: [now - 5000000, 3600000] });
    await s.setReply('get_snoozed_reminders', '["ogen"]');
    await s.page.evaluate(() => refreshSnoozeIndicators());
    await s.page.clock.runFor(1000);
    await settle(s.page);
    await s.page.clock.runFor(250);
    const rings = () => s.page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#active-list .r-row')].map((r) => {
      const rect = r.querySelector('.r-ring rect');
      return [r.dataset.key, [r.classList.contains('timing'), rect.getAttribute('data-p') === null ? null
        : Math.round(Number(rect.getAttribute('data-p')) * 100), rect.classList.contains('no-anim')]];
    })));
    let r = await rings();
    assert.equal(r.water[0], true);
    assert.ok(r.water[1] >= 50 && r.water[1] <= 51, String(r.water[1]));
    assert.deepEqual(r.ogen, [false, null, false], 'snoozed: hidden');
    assert.deepEqual(r.adem, [true, 100, false], 'clamped to full');
    assert.deepEqual(r.houding, [false, null, false], 'no countdown');
    assert.equal(await s.page.evaluate(() => document.querySelector('.r-row[data-key="adem"] .r-ring rect').style.strokeDashoffset), '0');

    // The water countdown restarts: back to empty at once, then forward with animation.
    const later = await s.page.evaluate(() => Date.now());
    await s.setReply('get_timers', { water: [later, 1800000], adem: [later - 5000000, 3600000] });
    await s.page.evaluate(() => syncTimers());
    await settle(s.page);
    await s.page.evaluate(() => drawRings());
    r = await rings();
    assert.equal(r.water[2], true, 'no-anim when the fill goes back');
    assert.ok(r.water[1] <= 1);
    await s.page.clock.runFor(250);
    r = await rings();
    assert.equal(r.water[2], false, 'forward steps animate');

    // Stopped: rings hide at the next drawing, also before get_timers answers empty.
    await s.emit('active-changed', false);
    await s.page.clock.runFor(250);
    r = await rings();
    assert.deepEqual(Object.values(r).map((x) => x[0]), [false, false, false, false, false]);
    // A failed query empties the timers.
    await s.setReply('get_timers', { reject: 'x' });
    await s.page.evaluate(() => syncTimers());
    await settle(s.page);
    assert.deepEqual(await s.page.evaluate(() => timers), {});
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

// Watches one row's ring: the attributes written to its rectangle and the transitions it runs.
// `tick` moves the clock by one drawing (250 ms) and reports what that drawing did to the ring,
// then lets any transition finish so that the next report starts from rest.
// Transitions run on the real timeline, not the page's clock: each is caught and held as soon as
// a write starts it, so a slow machine cannot let it end before the report.
async function ringWatch(s, key) {
  await s.page.evaluate((k) => {
    const rect = document.querySelector(`#active-list .r-row[data-key="${k}"] .r-ring rect`);
    const w = { rect, writes: [], runs: new Set() };
    w.catchRuns = () => {
      for (const a of rect.getAnimations()) {
        w.runs.add(`${a.transitionProperty} ${a.effect.getTiming().duration}`);
        a.pause();
      }
    };
    w.observer = new MutationObserver((recs) => {
      w.writes.push(...recs.map((r) => r.attributeName));
      w.catchRuns();
    });
    w.observer.observe(rect, { attributes: true });
    window.__ring = w;
  }, key);
  return async () => {
    await s.page.clock.runFor(250);
    return s.page.evaluate(() => {
      const w = window.__ring;
      const writes = [...new Set([...w.writes, ...w.observer.takeRecords().map((r) => r.attributeName)])].sort();
      w.writes = [];
      w.catchRuns();
      const runs = [...w.runs];
      w.runs.clear();
      w.rect.getAnimations().forEach((a) => a.finish());
      return { writes, runs, offset: Number(w.rect.style.strokeDashoffset) };
    });
  };
}

// The water ring's length in CSS pixels.
const ringLength = (s) => s.page.evaluate(() => document.querySelector('#active-list .r-row[data-key="water"] .r-ring rect').getTotalLength());

// Opens a running page with the water ring half full and drawn, and its length measured.
async function halfRing(scale, stepPx) {
  const s = await open({ replies: { is_active: true }, scale });
  const length = await ringLength(s);
  const countdown = Math.round(length * 250 / stepPx);
  const now = await s.page.evaluate(() => Date.now());
  await s.setReply('get_timers', { water: [now - countdown / 2, countdown] });
  await s.page.evaluate(() => syncTimers());
  await settle(s.page);
  await s.page.clock.runFor(250);
  await s.page.evaluate(() => document.querySelectorAll('.r-ring rect').forEach((r) => r.getAnimations().forEach((a) => a.finish())));
  // A frame, so the page has laid out and measured the new ring.
  await s.page.screenshot();
  return { s, countdown, now };
}

test('rings: a step under one device pixel writes nothing and starts no transition; a visible step animates', async () => {
  const drawn = { writes: ['data-p', 'style'], runs: ['stroke-dashoffset 250'] };
  const none = { writes: [], runs: [] };
  // Each drawing moves the ring by 0.7 CSS pixels: below a device pixel at 1x, so the second
  // drawing catches up with both steps; above it at 2x, so every drawing shows.
  for (const { scale, ticks } of [
    { scale: 1, ticks: [none, drawn, none, drawn] },
    { scale: 2, ticks: [drawn, drawn, drawn, drawn] },
  ]) {
    const { s } = await halfRing(scale, 0.7);
    try {
      const tick = await ringWatch(s, 'water');
      let offset = Number(await s.page.evaluate(() => document.querySelector('.r-row[data-key="water"] .r-ring rect').style.strokeDashoffset));
      assert.ok(Math.abs(offset - 50) < 0.5, String(offset));
      for (const [i, want] of ticks.entries()) {
        const got = await tick();
        assert.deepEqual({ writes: got.writes, runs: got.runs }, want, `${scale}x drawing ${i + 1}`);
        if (want === none) assert.equal(got.offset, offset, 'an unseen step keeps the drawn fill');
        else assert.ok(got.offset < offset, 'the ring moved forward');
        offset = got.offset;
      }
      assert.equal(await s.page.evaluate(() => document.querySelector('.r-row[data-key="water"] .r-ring rect').classList.contains('no-anim')), false);
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  }
});

test('rings: a drawn step goes by whole device pixels through its 0.25 s; a new row fills linearly', async () => {
  const stepsOf = (s) => s.page.evaluate(() => {
    const rect = document.querySelector('#active-list .r-row[data-key="water"] .r-ring rect');
    const m = /steps\((\d+)/.exec(getComputedStyle(rect).transitionTimingFunction);
    return m ? Number(m[1]) : null;
  });
  for (const { scale, stepPx, want } of [
    { scale: 1, stepPx: 3.2, want: 3 },
    { scale: 2, stepPx: 0.7, want: 1 },
    { scale: 2, stepPx: 2.6, want: 5 },
  ]) {
    const { s } = await halfRing(scale, stepPx);
    try {
      // A new row's fill from empty, drawn before its ring was measured, is the plain linear move.
      assert.equal(await stepsOf(s), null, `${scale}x: fill from empty`);
      const tick = await ringWatch(s, 'water');
      const got = await tick();
      assert.deepEqual(got.runs, ['stroke-dashoffset 250'], `${scale}x: the step animates`);
      assert.equal(await stepsOf(s), want, `${scale}x: ${stepPx} CSS px a drawing`);
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  }
});

test('rings: full when the countdown ends, however small the last step; back to empty at once; a countdown held at its start writes nothing', async () => {
  const { s, countdown } = await halfRing(1, 0.7);
  try {
    const tick = await ringWatch(s, 'water');
    // At the next drawing 0.3 px are left, less than the 0.7 px of one drawing.
    const t = await s.page.evaluate(() => Date.now());
    await s.setReply('get_timers', { water: [t + 250 - countdown + 250 * 0.3 / 0.7, countdown] });
    await s.page.evaluate(() => syncTimers());
    await settle(s.page);
    let got = await tick();
    assert.ok(got.offset > 0 && got.offset < 0.2, `almost full: ${got.offset}`);
    got = await tick();
    assert.deepEqual(got, { writes: ['data-p', 'style'], runs: ['stroke-dashoffset 250'], offset: 0 }, 'the end fills the ring');
    got = await tick();
    assert.deepEqual(got, { writes: [], runs: [], offset: 0 }, 'full stays drawn');

    // A new 30-minute countdown held at its start (do-not-disturb, away): the native side keeps
    // moving its start to the present, so the fill wobbles by a fraction of a pixel.
    const held = async () => {
      const at = await s.page.evaluate(() => Date.now());
      await s.setReply('get_timers', { water: [at, 1800000] });
      await s.page.evaluate(() => syncTimers());
      await settle(s.page);
    };
    await held();
    got = await tick();
    assert.deepEqual(got.writes, ['class', 'data-p', 'style'], 'the jump back is drawn');
    assert.deepEqual(got.runs, [], 'without animation');
    assert.ok(got.offset > 99.9, String(got.offset));
    for (let i = 0; i < 12; i++) {
      if (i % 4 === 3) await held();
      got = await tick();
      assert.deepEqual({ writes: got.writes, runs: got.runs }, { writes: i === 0 ? ['class'] : [], runs: [] }, `held drawing ${i + 1}`);
    }
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

// Seeks every breathing animation of the start button to `ms` into its run (the 0.5-s wait
// included) and holds it there.
const seekBreath = (page, ms) => page.evaluate((t) => {
  document.getElementById('start-btn').getAnimations({ subtree: true })
    .filter((a) => a.animationName === 'breathe').forEach((a) => { a.pause(); a.currentTime = t; });
}, ms);

test('the running button breathes by composited properties only: a ring that grows to 6 px at the half', async () => {
  const s = await open();
  try {
    await s.page.evaluate(() => { isActive = true; swapHomeState(true); });
    const breaths = await s.page.evaluate(() => document.getElementById('start-btn').getAnimations({ subtree: true })
      .filter((a) => a.animationName === 'breathe').map((a) => {
        const t = a.effect.getTiming();
        return { duration: t.duration, delay: t.delay, iterations: t.iterations,
          easings: [...new Set(a.effect.getKeyframes().map((k) => k.easing))],
          animated: [...new Set(a.effect.getKeyframes().flatMap((k) => Object.keys(k)
            .filter((p) => !['offset', 'computedOffset', 'easing', 'composite'].includes(p))))].sort() };
      }));
    assert.equal(breaths.length, 1, JSON.stringify(breaths));
    assert.deepEqual(breaths[0], { duration: 4000, delay: 500, iterations: Infinity, easings: ['ease-in-out'], animated: ['transform'] });

    // The ring's width round the button on each side, from the breathing layer's box and scale.
    const ring = () => s.page.evaluate(() => {
      const btn = document.getElementById('start-btn');
      const layer = getComputedStyle(btn, '::before');
      const m = new DOMMatrix(layer.transform);
      const b = btn.getBoundingClientRect();
      return [(parseFloat(layer.width) * m.a - b.width) / 2, (parseFloat(layer.height) * m.d - b.height) / 2]
        .map((x) => Math.round(x * 10) / 10 || 0);
    });
    const grown = [];
    for (const ms of [0, 500, 1500, 2500, 3500, 4500]) {
      await seekBreath(s.page, ms);
      grown.push(await ring());
    }
    // Waiting, start, a quarter, the half, three quarters, the end of a breath.
    assert.deepEqual(grown, [[0, 0], [0, 0], [3, 3], [6, 6], [3, 3], [0, 0]]);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

// The breathing ring's width on each side, in device pixels, from the layer's box and scale.
const ringPx = (page) => page.evaluate(() => {
  const btn = document.getElementById('start-btn');
  const layer = getComputedStyle(btn, '::before');
  const m = new DOMMatrix(layer.transform);
  return devicePixelRatio * (parseFloat(layer.width) * m.a - btn.getBoundingClientRect().width) / 2;
});

test('the breath is drawn one whole device pixel at a time and waits, paused, in between; hidden it stops', async () => {
  for (const scale of [1, 2]) {
    const s = await open({ scale });
    try {
      await s.page.evaluate(() => { isActive = true; swapHomeState(true); });
      const breath = () => s.page.evaluate(() => document.getElementById('start-btn').getAnimations({ subtree: true })
        .filter((a) => a.animationName === 'breathe').map((a) => ({ state: a.playState, at: a.currentTime })));
      // Every 20 ms through the wait and two breaths: the drawn ring and how often it changed.
      const drawn = [];
      const moves = [];
      await s.page.clock.runFor(20);
      let last = await ringPx(s.page);
      assert.ok(Math.abs(last) < 0.1, `${scale}x: no ring while the button waits: ${last}`);
      for (let t = 20; t < 8500; t += 20) {
        await s.page.clock.runFor(20);
        const px = await ringPx(s.page);
        if (Math.abs(px - last) > 0.5) {
          moves.push(px - last);
          drawn.push(Math.round(px * 10) / 10 || 0);
          last = px;
        }
      }
      const n = 6 * scale;
      const oneBreath = [...Array(n).keys()].map((k) => k + 1).concat([...Array(n).keys()].map((k) => n - 1 - k));
      assert.deepEqual(drawn, oneBreath.concat(oneBreath), `${scale}x: whole pixels up to ${n} and back, twice`);
      assert.ok(moves.every((d) => Math.abs(Math.abs(d) - 1) < 0.1), `${scale}x: one pixel a step: ${moves}`);
      assert.deepEqual((await breath()).map((b) => b.state), ['paused'], 'no animation runs between the steps');

      // Hidden, the breath stands still; shown again it goes on from where the breath is now.
      await setVisibility(s.page, 'hidden');
      const held = (await breath())[0].at;
      await s.page.clock.runFor(3000);
      assert.equal((await breath())[0].at, held, `${scale}x: hidden, nothing moves`);
      await setVisibility(s.page, 'visible');
      const at = (await breath())[0].at;
      assert.ok(at > held + 2000 && at < held + 3100, `${scale}x: caught up to ${at} from ${held}`);
      assert.ok(Number.isInteger(Math.round((await ringPx(s.page)) * 10) / 10), 'on a whole pixel');
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  }
});

test('a pressed start button moves 3 px down and sinks its edge to 1 px, stopped or running and breathing', async () => {
  for (const running of [false, true]) {
    const s = await open();
    try {
      if (running) await s.page.evaluate(() => { isActive = true; swapHomeState(true); });
      // Half way through a breath, where the ring is widest.
      await seekBreath(s.page, 2500);
      const look = () => s.page.evaluate(() => {
        const btn = document.getElementById('start-btn');
        btn.getAnimations().filter((a) => a instanceof CSSTransition).forEach((a) => a.finish());
        const edge = /(\d+(?:\.\d+)?)px (\d+(?:\.\d+)?)px 0px/.exec(getComputedStyle(btn).boxShadow);
        return { top: btn.getBoundingClientRect().top, edge: edge ? Number(edge[2]) : null };
      });
      const rest = await look();
      assert.equal(rest.edge, 4, `${running ? 'running' : 'stopped'} at rest`);
      const box = await s.page.locator('#start-btn').boundingBox();
      await s.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await s.page.mouse.down();
      const pressed = await look();
      // Let go outside the button, so that the press is not a click.
      await s.page.mouse.move(2, 2);
      await s.page.mouse.up();
      assert.deepEqual({ moved: pressed.top - rest.top, edge: pressed.edge }, { moved: 3, edge: 1 },
        running ? 'running' : 'stopped');
      assert.deepEqual(await s.commandNames().then((n) => n.filter((x) => x === 'start_tivolo' || x === 'stop_tivolo')), []);
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  }
});

test('while reminders are stopped the page asks for no countdowns; a start asks again within a second', async () => {
  const s = await open({ replies: { is_active: false } });
  try {
    await s.setReply('get_timers', { water: [Date.now(), 1800000] });
    await s.page.clock.runFor(1000);
    await settle(s.page);
    await clearCalls(s);
    await s.page.clock.runFor(10000);
    await settle(s.page);
    assert.deepEqual(await callsOf(s, 'get_timers'), [], 'stopped: no get_timers');
    assert.deepEqual(await s.page.evaluate(() => timers), {}, 'stopped: no countdowns kept');
    await s.page.evaluate(() => { isActive = true; swapHomeState(true); });
    await s.page.clock.runFor(1000);
    await settle(s.page);
    assert.equal((await callsOf(s, 'get_timers')).length, 1, 'running: asked again');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('with the window hidden no display work is done; shown again it catches up at once', async () => {
  const s = await open({ replies: { is_active: true } });
  try {
    await setVisibility(s.page, 'hidden');
    await clearCalls(s);
    await s.page.evaluate(() => { window.__draws = 0; const d = drawRings; window.drawRings = () => { window.__draws++; d(); }; });
    await s.page.clock.runFor(60000);
    await settle(s.page);
    const names = (await s.calls()).map((c) => c.name);
    assert.deepEqual(names.filter((n) => n === 'get_timers' || n === 'get_snoozed_reminders'), []);
    assert.ok(names.includes('set_today'), 'the day report still runs');
    await setVisibility(s.page, 'visible');
    await settle(s.page);
    assert.deepEqual((await s.calls()).map((c) => c.name).slice(-2), ['get_timers', 'get_snoozed_reminders']);
    await s.page.clock.runFor(1000);
    await settle(s.page);
    assert.ok((await callsOf(s, 'get_timers')).length >= 2);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});
