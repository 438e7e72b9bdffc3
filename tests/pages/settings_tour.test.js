// The onboarding tour: where hole and card go for each window size and target, the step
// changes with their waits, the keys and buttons, the flag in local storage, the automatic
// first start and the settings button that shows the tour again.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startPages, openSettings } = require('./lib/settings_page');

let env;
before(async () => {
  env = await startPages();
});
after(async () => {
  await env.stop();
});

const ONBOARDED = { wempo_onboarded: '1' };
// These tests read the Dutch texts: the page language is chosen before the browser's.
const ONBOARDED_NL = { ...ONBOARDED, wempo_lang: 'nl' };

// What the tour shows: open or not, the step count, title, hole box and marks, card box and
// arrow, the centre view on screen.
const tourState = (page) =>
  page.evaluate(() => {
    const tour = document.getElementById('tour');
    const hole = document.getElementById('tour-hole');
    const card = document.getElementById('tour-card');
    const view = ['home', 'settings', 'progress'].find(
      (v) => !document.getElementById(v + '-view').classList.contains('hidden'));
    return {
      open: tourOpen,
      hidden: tour.classList.contains('hidden'),
      fading: tour.classList.contains('fading'),
      step: document.getElementById('tour-step').textContent,
      title: document.getElementById('tour-title').textContent,
      view,
      holeEmpty: hole.classList.contains('empty'),
      hole: { left: parseFloat(hole.style.left), top: parseFloat(hole.style.top),
        width: parseFloat(hole.style.width), height: parseFloat(hole.style.height) },
      card: { left: parseFloat(card.style.left), top: parseFloat(card.style.top), width: card.offsetWidth },
      arrow: ['arrow-left', 'arrow-right', 'arrow-top', 'arrow-bottom'].filter((c) => card.classList.contains(c)),
      changing: card.classList.contains('changing'),
    };
  });

// Records every text the step count takes from now on, to see which steps were drawn.
const recordDrawnSteps = (page) =>
  page.evaluate(() => {
    window.__drawnSteps = [];
    new MutationObserver(() => window.__drawnSteps.push(document.getElementById('tour-step').textContent))
      .observe(document.getElementById('tour-step'), { childList: true, characterData: true, subtree: true });
  });
const drawnSteps = (page) => page.evaluate(() => window.__drawnSteps);

const key = (page, name) => page.keyboard.press(name);

// Boxes read back from style attributes carry fewer digits than the layout they came from.
function assertBoxNear(actual, expected, what) {
  for (const k of Object.keys(expected)) {
    assert.ok(Math.abs(actual[k] - expected[k]) < 0.01, `${what}: ${k} ${actual[k]} != ${expected[k]}`);
  }
}

// Card height 150 at every width unless a case gives its own rule.
const PLACEMENT_CASES = [
  {
    name: 'room on the right: right of the hole, vertically centred, arrow on the left edge',
    W: 1050, H: 640, union: { left: 60, top: 100, right: 200, bottom: 300 },
    want: { side: 'right', hole: { left: 54, top: 94, right: 206, bottom: 306 }, cardWidth: 272, left: 222, top: 125,
      arrow: 'arrow-left', ay: 75 },
  },
  {
    name: 'a target at the right edge: left of the hole, the hole kept 4 px inside the window',
    W: 1050, H: 640, union: { left: 800, top: 100, right: 1048, bottom: 300 },
    want: { side: 'left', hole: { left: 794, top: 94, right: 1046, bottom: 306 }, cardWidth: 272, left: 506, top: 125,
      arrow: 'arrow-right', ay: 75 },
  },
  {
    name: 'narrow window, no side has 272 px: below, centred under the hole',
    W: 500, H: 640, union: { left: 100, top: 50, right: 400, bottom: 150 },
    want: { side: 'below', hole: { left: 94, top: 44, right: 406, bottom: 156 }, cardWidth: 272, left: 114, top: 172,
      arrow: 'arrow-top', ax: 136 },
  },
  {
    name: 'narrow window, no room below: above the hole',
    W: 500, H: 640, union: { left: 100, top: 450, right: 400, bottom: 600 },
    want: { side: 'above', hole: { left: 94, top: 444, right: 406, bottom: 606 }, cardWidth: 272, left: 114, top: 278,
      arrow: 'arrow-bottom', ax: 136 },
  },
  {
    name: 'no room anywhere: the roomier side at 210 px, the hole cut so the card does not cover it',
    W: 500, H: 300, union: { left: 150, top: 40, right: 420, bottom: 260 },
    want: { side: 'left', hole: { left: 236, top: 34, right: 426, bottom: 266 }, cardWidth: 210, left: 10, top: 75,
      arrow: 'arrow-right', ay: 75 },
  },
  {
    name: 'a fixed side with too little room: the hole cut on the right, the card re-measured at 210 px',
    W: 1050, H: 640, union: { left: 262, top: 0, right: 900, bottom: 640 }, place: 'right', heightAt: 'wide',
    want: { side: 'right', hole: { left: 256, top: 4, right: 814, bottom: 636 }, cardWidth: 210, left: 830,
      top: 225, arrow: 'arrow-left', ay: 95 },
  },
  {
    name: 'a fixed side with room between 210 and 272: the card narrows, the hole stays',
    W: 1050, H: 640, union: { left: 262, top: 0, right: 790, bottom: 640 }, place: 'right',
    want: { side: 'right', hole: { left: 256, top: 4, right: 796, bottom: 636 }, cardWidth: 228, left: 812,
      top: 245, arrow: 'arrow-left', ay: 75 },
  },
  {
    name: 'a fixed left side even with room on the right',
    W: 1050, H: 640, union: { left: 400, top: 200, right: 500, bottom: 260 }, place: 'left',
    want: { side: 'left', hole: { left: 394, top: 194, right: 506, bottom: 266 }, cardWidth: 272, left: 106,
      top: 155, arrow: 'arrow-right', ay: 75 },
  },
  {
    name: 'the step padding widens the hole on each side by its own amount',
    W: 1050, H: 640, union: { left: 408, top: 300, right: 644, bottom: 380 }, pad: [12, 12, 16, 12],
    want: { side: 'right', hole: { left: 396, top: 288, right: 656, bottom: 396 }, cardWidth: 272, left: 672,
      top: 267, arrow: 'arrow-left', ay: 75 },
  },
  {
    name: 'a target at the top: the card held 10 px from the edge, the arrow 18 px from its corner',
    W: 1050, H: 640, union: { left: 60, top: 0, right: 200, bottom: 30 },
    want: { side: 'right', hole: { left: 54, top: 4, right: 206, bottom: 36 }, cardWidth: 272, left: 222, top: 10,
      arrow: 'arrow-left', ay: 18 },
  },
  {
    name: 'below, near the left edge: the card held 10 px inside, the arrow still at the hole centre',
    W: 500, H: 640, union: { left: 10, top: 50, right: 260, bottom: 150 },
    want: { side: 'below', hole: { left: 4, top: 44, right: 266, bottom: 156 }, cardWidth: 272, left: 10, top: 172,
      arrow: 'arrow-top', ax: 125 },
  },
  {
    name: 'no targets: no hole, the card at the window centre',
    W: 1050, H: 640, union: null,
    want: { side: 'center', hole: null, cardWidth: 272, left: 389, top: 245 },
  },
];

test('placement: side, hole, card width, position and arrow for each window and target', async () => {
  const s = await openSettings(env, { storage: ONBOARDED });
  try {
    for (const c of PLACEMENT_CASES) {
      const got = await s.page.evaluate((k) => {
        // "wide": a text that wraps more as the card narrows (190 px high at 210 px, 147 at 272).
        const heightAt = k.heightAt === 'wide' ? (w) => Math.round(40000 / w) : () => 150;
        const step = { place: k.place, pad: k.pad };
        const p = tourPlacement(k.W, k.H, k.union, step, heightAt);
        delete p.cardHeight;
        return p;
      }, c);
      assert.deepEqual(got, c.want, c.name);
    }
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('the lit region is the union of the rendered targets; missing, hidden and empty ones drop out', async () => {
  const s = await openSettings(env, { storage: ONBOARDED });
  try {
    const got = await s.page.evaluate(() => {
      const chips = document.getElementById('dnd-chips');
      const active = document.getElementById('dnd-active');
      const rect = (el) => {
        const r = el.getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
      };
      const label = document.querySelector('.right [data-i18n="dnd"]').closest('.r-label');
      const union = (...els) => {
        const rs = els.map(rect);
        return { left: Math.min(...rs.map((r) => r.left)), top: Math.min(...rs.map((r) => r.top)),
          right: Math.max(...rs.map((r) => r.right)), bottom: Math.max(...rs.map((r) => r.bottom)) };
      };
      const pick = (u) => u && { left: u.left, top: u.top, right: u.right, bottom: u.bottom };
      const out = {};
      // Do-not-disturb off: the card is not displayed, so the label and the chips are lit.
      active.style.display = 'none';
      chips.style.display = '';
      out.off = [pick(tourTargetRect(TOUR_STEPS[5])), union(label, chips)];
      // Do-not-disturb on: the chips fold away and the card shows.
      chips.style.display = 'none';
      active.style.display = 'flex';
      active.style.height = '40px';
      out.on = [pick(tourTargetRect(TOUR_STEPS[5])), union(label, active)];
      // Zero height counts as not there: the card folded away as a soft fold leaves it.
      softPose(active, null);
      active.style.overflow = 'hidden';
      out.zero = [pick(tourTargetRect(TOUR_STEPS[5])), union(label)];
      out.none = tourTargetRect({ targets: ['#no-such-element'] });
      out.noTargets = tourTargetRect(TOUR_STEPS[0]);
      // The Today label keeps its text key on an inner element: the whole label is lit.
      const todayLabel = document.querySelector('.right [data-i18n="today"]').closest('.r-label');
      out.today = [pick(tourTargetRect({ targets: [TOUR_STEPS[4].targets[0]] })), union(todayLabel)];
      return out;
    });
    assert.deepEqual(got.off[0], got.off[1], 'do-not-disturb off');
    assert.deepEqual(got.on[0], got.on[1], 'do-not-disturb on');
    assert.deepEqual(got.zero[0], got.zero[1], 'a zero-height target');
    assert.equal(got.none, null);
    assert.equal(got.noTargets, null);
    assert.deepEqual(got.today[0], got.today[1]);
    assert.ok(got.today[0].right - got.today[0].left > 200, 'the label is as wide as the column');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

const rectOf = (page, sel) =>
  page.evaluate((q) => {
    const r = document.querySelector(q).getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
  }, sel);

test('the walk: centred first card, the pool lit next, keys and buttons move on and back', async () => {
  const s = await openSettings(env, { storage: ONBOARDED_NL });
  try {
    await s.page.evaluate(() => startTour());
    let st = await tourState(s.page);
    assert.equal(st.open, true);
    assert.equal(st.hidden, false);
    assert.equal(st.step, '1/10');
    assert.equal(st.title, 'Welkom bij Wempo');
    assert.equal(st.holeEmpty, true);
    assert.deepEqual(st.hole, { left: 525, top: 320, width: 0, height: 0 });
    assert.equal(st.card.left, (1050 - 272) / 2);
    assert.deepEqual(st.arrow, []);
    const first = await s.page.evaluate(() => ({
      back: getComputedStyle(document.getElementById('tour-back')).visibility,
      skip: getComputedStyle(document.getElementById('tour-skip')).visibility,
      next: document.getElementById('tour-next').textContent,
      flow: document.querySelectorAll('#tour-flow .tour-flow-item').length,
      badge: !!document.querySelector('#tour-badge img'),
      dots: [...document.querySelectorAll('#tour-dots .tour-dot')].map((d) => d.className),
    }));
    assert.deepEqual(first, {
      back: 'hidden', skip: 'visible', next: 'Laten we gaan', flow: 4, badge: true,
      dots: ['tour-dot current', ...Array(9).fill('tour-dot')],
    });

    // Back on step 1 does nothing.
    await key(s.page, 'ArrowLeft');
    assert.equal((await tourState(s.page)).step, '1/10');

    await key(s.page, 'ArrowRight');
    st = await tourState(s.page);
    const pool = await rectOf(s.page, '#pool-panel');
    assert.equal(st.step, '2/10');
    assert.equal(st.holeEmpty, false);
    assertBoxNear(st.hole, { left: pool.left - 6, top: 4, width: pool.right - pool.left + 12, height: 632 }, 'pool');
    assert.deepEqual(st.arrow, ['arrow-left']);
    assertBoxNear(st.card, { left: pool.right + 6 + 16 }, 'card beside the pool');

    await s.page.click('#tour-next');
    assert.equal((await tourState(s.page)).step, '3/10');
    await key(s.page, 'Enter');
    st = await tourState(s.page);
    assert.equal(st.step, '4/10');
    const btn = await rectOf(s.page, '#start-btn');
    assertBoxNear(st.hole, { left: btn.left - 12, top: btn.top - 12, width: btn.right - btn.left + 24,
      height: btn.bottom - btn.top + 28 }, 'start button');
    await s.page.click('#tour-back');
    assert.equal((await tourState(s.page)).step, '3/10');
    const third = await s.page.evaluate(() => ({
      next: document.getElementById('tour-next').textContent,
      badge: document.getElementById('tour-badge').className,
      flow: getComputedStyle(document.getElementById('tour-flow')).display,
      dots: [...document.querySelectorAll('#tour-dots .tour-dot')].slice(0, 4).map((d) => d.className),
    }));
    assert.deepEqual(third, { next: 'Volgende', badge: 'off', flow: 'none',
      dots: ['tour-dot done', 'tour-dot done', 'tour-dot current', 'tour-dot'] });

    // Tab keeps to the tour's visible buttons; the page under it gets neither focus nor keys.
    const focused = [];
    await s.page.evaluate(() => document.activeElement.blur());
    for (let i = 0; i < 4; i++) {
      await key(s.page, 'Tab');
      focused.push(await s.page.evaluate(() => document.activeElement.id));
    }
    assert.deepEqual(focused, ['tour-skip', 'tour-back', 'tour-next', 'tour-skip']);
    await key(s.page, 'Shift+Tab');
    assert.equal(await s.page.evaluate(() => document.activeElement.id), 'tour-next');
    // Enter on a focused tour button is that button's: on Back it goes back, once.
    await key(s.page, 'Shift+Tab');
    await key(s.page, 'Enter');
    assert.equal((await tourState(s.page)).step, '2/10');
    await key(s.page, 'Tab');
    await key(s.page, 'Enter');
    assert.equal((await tourState(s.page)).step, '3/10');
    await s.page.evaluate(() => document.activeElement.blur());

    // A clicked page under the overlay is not reached: the overlay takes the click.
    const before = await s.commandNames();
    await s.page.mouse.click(100, 300);
    assert.deepEqual(await s.commandNames(), before);

    // A language change rewrites the card; a resize places it anew.
    await s.page.evaluate(() => { setLang('en'); renderTourText(); positionTour(); });
    assert.equal((await tourState(s.page)).title, '2. Your list');
    await s.page.setViewportSize({ width: 700, height: 640 });
    await s.page.waitForFunction(() => Math.abs(parseFloat(document.getElementById('tour-card').style.left) -
      tourPlacement(innerWidth, innerHeight, tourTargetRect(TOUR_STEPS[2]), TOUR_STEPS[2],
        () => document.getElementById('tour-card').offsetHeight).left) < 0.5);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('fast next-clicks across a view change draw only the last step', async () => {
  const s = await openSettings(env, { storage: ONBOARDED, clock: true });
  try {
    await s.page.evaluate(() => { startTour(); gotoStep(5); });
    assert.equal((await tourState(s.page)).step, '6/10');
    await recordDrawnSteps(s.page);

    // Step 7 needs the settings view: the hole collapses, the view switches, and the step
    // waits; a second click meanwhile asks for step 8, which is all that gets drawn.
    await s.page.click('#tour-next');
    let st = await tourState(s.page);
    assert.equal(st.view, 'settings');
    assert.equal(st.holeEmpty, true);
    assert.deepEqual(st.hole, { left: 525, top: 320, width: 0, height: 0 });
    assert.equal(st.changing, true);
    assert.equal(st.step, '6/10');
    await s.page.click('#tour-next');
    await s.page.clock.runFor(1500);
    await s.page.waitForFunction(() => document.getElementById('tour-step').textContent === '8/10');
    await s.page.clock.runFor(1500);
    assert.deepEqual(await drawnSteps(s.page), ['8/10']);
    st = await tourState(s.page);
    assert.equal(st.changing, false);

    // Quick steps to the progress view, on home and back to progress: only the last is drawn.
    await s.page.evaluate(() => { window.__drawnSteps.length = 0; });
    await s.page.click('#tour-next');
    await key(s.page, 'ArrowRight');
    assert.equal((await tourState(s.page)).view, 'home');
    await key(s.page, 'ArrowLeft');
    await s.page.clock.runFor(1500);
    await s.page.waitForFunction(() => document.getElementById('tour-step').textContent === '9/10');
    await s.page.clock.runFor(1500);
    assert.deepEqual(await drawnSteps(s.page), ['9/10']);
    st = await tourState(s.page);
    assert.equal(st.view, 'progress');
    assert.deepEqual(st.arrow, ['arrow-left']);

    // A step that waited is dropped by the end of the tour too.
    await s.page.evaluate(() => { window.__drawnSteps.length = 0; gotoStep(9); endTour(); });
    await s.page.clock.runFor(1500);
    assert.deepEqual(await drawnSteps(s.page), []);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('Back while the progress data is still loading: step 8 stays drawn on the settings view', async () => {
  const s = await openSettings(env, { storage: ONBOARDED, clock: true });
  try {
    await s.page.evaluate(() => { startTour(); gotoStep(7); });
    await s.page.clock.runFor(1500);
    assert.equal((await tourState(s.page)).step, '8/10');
    // The statistics answer only when the test says so.
    await s.page.evaluate(() => {
      const real = window.__WEMPO__.invoke_command;
      window.__releaseTracking = [];
      window.__WEMPO__.invoke_command = (name, args) => {
        if (name !== 'get_tracking') return real(name, args);
        return new Promise((resolve) => window.__releaseTracking.push(() => resolve(real(name, args))));
      };
    });
    await recordDrawnSteps(s.page);
    await s.page.click('#tour-next');
    await s.page.click('#tour-back');
    await s.page.clock.runFor(1500);
    await s.page.evaluate(() => window.__releaseTracking.forEach((go) => go()));
    await s.page.clock.runFor(1500);
    const st = await tourState(s.page);
    assert.deepEqual([st.step, st.view, st.changing], ['8/10', 'settings', false]);
    assert.deepEqual(await drawnSteps(s.page), ['8/10']);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('the view change waits 320 ms before anything is measured', async () => {
  const s = await openSettings(env, { storage: ONBOARDED, clock: true });
  try {
    await s.page.evaluate(() => { startTour(); gotoStep(5); });
    await recordDrawnSteps(s.page);
    await s.page.click('#tour-next');
    await s.page.clock.runFor(319);
    assert.deepEqual(await drawnSteps(s.page), []);
    await s.page.clock.runFor(1);
    // The popup section is empty here, so there is nothing to scroll: the step draws at once.
    await s.page.waitForFunction(() => document.getElementById('tour-step').textContent === '7/10');
    assert.deepEqual(await drawnSteps(s.page), ['7/10']);
    // Out of range does nothing.
    await s.page.evaluate(() => { gotoStep(-1); gotoStep(10); gotoStep(1.5); });
    assert.equal((await tourState(s.page)).step, '7/10');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('ending: finish on step 10, skip or Escape stores the flag, fades out and goes home', async () => {
  const ends = [
    { name: 'finish', at: 9, how: (page) => page.click('#tour-next') },
    { name: 'Enter on step 10', at: 9, how: (page) => key(page, 'Enter') },
    { name: 'skip on step 1', at: 0, how: (page) => page.click('#tour-skip') },
    { name: 'Escape on step 8', at: 7, how: (page) => key(page, 'Escape') },
  ];
  for (const end of ends) {
    const s = await openSettings(env, { storage: ONBOARDED, clock: true });
    try {
        await s.page.evaluate(() => localStorage.removeItem('wempo_onboarded'));
      await s.page.evaluate((at) => { startTour(); gotoStep(at); }, end.at);
      await s.page.clock.runFor(1500);
      await s.page.evaluate(() => { document.getElementById('settings-view').scrollTop = 50; });
      await end.how(s.page);
      let st = await tourState(s.page);
      assert.equal(st.open, false, end.name);
      assert.equal(st.fading, true, end.name);
      assert.equal(st.hidden, false, end.name);
      assert.equal(st.view, 'home', end.name);
      assert.equal(await s.page.evaluate(() => localStorage.getItem('wempo_onboarded')), '1', end.name);
      assert.equal(await s.page.evaluate(() => document.getElementById('settings-view').scrollTop), 0, end.name);
      await s.page.clock.runFor(259);
      assert.equal((await tourState(s.page)).hidden, false, end.name);
      await s.page.clock.runFor(1);
      st = await tourState(s.page);
      assert.equal(st.hidden, true, end.name);
      // Keys do nothing once the tour is closed.
      await key(s.page, 'ArrowRight');
      assert.equal((await tourState(s.page)).open, false, end.name);
      assert.deepEqual(s.errors, [], end.name);
    } finally {
      await s.close();
    }
  }
});

test('Escape ends the tour and stores the flag, and an open info card stays open', async () => {
  const s = await openSettings(env, { storage: ONBOARDED });
  try {
    await s.page.evaluate(() => openInfoCard('water'));
    const infoOpen = () => s.page.evaluate(() => !document.getElementById('info-overlay').classList.contains('hidden'));
    assert.equal(await infoOpen(), true);
    await s.page.evaluate(() => { localStorage.removeItem('wempo_onboarded'); startTour(); });
    await key(s.page, 'Escape');
    assert.equal((await tourState(s.page)).open, false);
    assert.equal(await s.page.evaluate(() => localStorage.getItem('wempo_onboarded')), '1');
    assert.equal(await infoOpen(), true);
    // With the tour gone, Escape is the info card's again.
    await s.page.waitForFunction(() => document.getElementById('tour').classList.contains('hidden'));
    await key(s.page, 'Escape');
    assert.equal(await infoOpen(), false);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('at start the tour waits for the saved settings and 400 ms more, and only without the flag', async () => {
  const cases = [
    { name: 'no settings file', storage: {}, reply: '', shows: true },
    { name: 'a reply that is not JSON', storage: {}, reply: '{nope', shows: true },
    { name: 'a rejected reply', storage: {}, reply: { reject: 'no file' }, shows: true },
    { name: 'saved settings', storage: {}, reply: JSON.stringify({ dark_mode: true, popup_duration: 8 }), shows: true },
    { name: 'already onboarded', storage: ONBOARDED, reply: '', shows: false },
  ];
  for (const c of cases) {
    const s = await openSettings(env, { storage: c.storage, clock: true, replies: { get_saved_settings: c.reply } });
    try {
      // Hold the saved settings back until the test lets them through, from a fresh load.
      await s.page.addInitScript(() => {
        const bridge = window.__WEMPO__;
        const invoke = bridge.invoke_command;
        bridge.invoke_command = (name, args) => {
          const reply = invoke(name, args);
          if (name !== 'get_saved_settings') return reply;
          reply.catch(() => {}); // the page handles it once let through
          return new Promise((resolve) => { window.__releaseSettings = () => resolve(reply); });
        };
      });
      await s.page.evaluate(() => localStorage.clear());
      for (const [k, v] of Object.entries(c.storage)) await s.page.evaluate(([a, b]) => localStorage.setItem(a, b), [k, v]);
      await s.page.reload();
      await s.page.clock.runFor(3000);
      assert.equal((await tourState(s.page)).hidden, true, c.name);
      await s.page.evaluate(() => window.__releaseSettings());
      await s.page.clock.runFor(399);
      assert.equal((await tourState(s.page)).hidden, true, c.name);
      await s.page.clock.runFor(1);
      const st = await tourState(s.page);
      assert.equal(st.hidden, !c.shows, c.name);
      assert.equal(st.open, c.shows, c.name);
      if (c.shows) assert.equal(st.step, '1/10', c.name);
      await s.page.clock.runFor(5000);
      assert.equal((await tourState(s.page)).hidden, !c.shows, c.name);
      assert.deepEqual(s.errors, [], c.name);
    } finally {
      await s.close();
    }
  }
});

test('under reduced motion nothing waits or glides', async () => {
  const s = await openSettings(env, { storage: ONBOARDED, clock: true });
  try {
    await s.page.emulateMedia({ reducedMotion: 'reduce' });
    await s.page.reload();
    await s.page.evaluate(() => { startTour(); gotoStep(5); });
    assert.equal(await s.page.evaluate(() => document.getElementById('tour').classList.contains('no-motion')), true);
    await s.page.click('#tour-next');
    let st = await tourState(s.page);
    assert.equal(st.step, '7/10');
    assert.equal(st.view, 'settings');
    assert.equal(st.changing, false);
    await key(s.page, 'Escape');
    st = await tourState(s.page);
    assert.equal(st.hidden, true);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('the settings button shows the tour again and brings back dismissed Today suggestions', async () => {
  const s = await openSettings(env, { storage: { ...ONBOARDED_NL, wempo_hidden_presets: '["lunch","home"]' } });
  try {
    await s.page.evaluate(() => {
      window.__todayDraws = [];
      const draw = renderTodayList;
      window.renderTodayList = function () {
        window.__todayDraws.push(localStorage.getItem('wempo_hidden_presets'));
        return draw.apply(this, arguments);
      };
      showCenter('settings');
    });
    assert.equal(await s.page.evaluate(() => document.getElementById('show-onboarding').textContent),
      'Uitleg opnieuw tonen');
    await s.page.click('#show-onboarding');
    const st = await tourState(s.page);
    assert.equal(st.open, true);
    assert.equal(st.step, '1/10');
    assert.equal(st.view, 'home');
    assert.deepEqual(await s.page.evaluate(() => window.__todayDraws), [null]);
    assert.equal(await s.page.evaluate(() => localStorage.getItem('wempo_onboarded')), '1');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('scrolling the settings view: a tall union to 20 px below its top, a short one centred, within range', async () => {
  const s = await openSettings(env, { storage: ONBOARDED });
  try {
    // Jumps instead of smooth scrolls, so each end position is exact whatever the machine's load.
    await s.page.emulateMedia({ reducedMotion: 'reduce' });
    await s.page.reload();
    const got = await s.page.evaluate(async () => {
      showCenter('settings');
      const view = document.getElementById('settings-view');
      const heights = { 'sec-popup': 220, 'sec-behavior': 300, 'sec-schedule': 420, 'sec-appearance': 260 };
      for (const [id, h] of Object.entries(heights)) document.getElementById(id).style.minHeight = h + 'px';
      const top = (sel) => document.querySelector(sel).getBoundingClientRect().top - view.getBoundingClientRect().top;
      const mid = (sel) => {
        const r = document.querySelector(sel).getBoundingClientRect();
        const v = view.getBoundingClientRect();
        return (r.top + r.bottom) / 2 - (v.top + view.clientHeight / 2);
      };
      const out = {};
      // The behaviour and schedule sections together are taller than the view less 40 px.
      view.scrollTop = 0;
      await scrollTourTarget(TOUR_STEPS[7]);
      out.tallTop = top('#sec-behavior');
      // The schedule section fits: its centre goes to the view's centre.
      view.scrollTop = 0;
      await scrollTourTarget({ targets: ['#sec-schedule'] });
      out.shortMid = mid('#sec-schedule');
      out.shortScroll = view.scrollTop;
      // The popup section from the bottom: centring it would need a place above the top.
      view.scrollTop = view.scrollHeight;
      await scrollTourTarget(TOUR_STEPS[6]);
      out.atTop = view.scrollTop;
      // The appearance section near the end: held at the greatest scroll position.
      view.scrollTop = 0;
      await scrollTourTarget({ targets: ['#sec-appearance'] });
      out.atEnd = view.scrollHeight - view.clientHeight - view.scrollTop;
      // Already in place: finishes at once without moving.
      const before = view.scrollTop;
      await scrollTourTarget({ targets: ['#sec-appearance'] });
      out.stayed = view.scrollTop === before;
      out.none = await scrollTourTarget({ targets: ['#nothing-here'] });
      return out;
    });
    assert.ok(Math.abs(got.tallTop - 20) < 1, `tall union top ${got.tallTop}`);
    assert.ok(Math.abs(got.shortMid) < 1 && got.shortScroll > 100, `centred ${got.shortMid} at ${got.shortScroll}`);
    assert.equal(got.atTop, 0);
    assert.ok(got.atEnd < 1, `held at the end: ${got.atEnd}`);
    assert.equal(got.stayed, true);
    assert.equal(got.none, undefined);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('from step 6 to step 7: all dimmed, the settings view, the wait, the scroll, then the popup section lit', async () => {
  const s = await openSettings(env, { storage: ONBOARDED });
  try {
    await s.page.evaluate(() => {
      document.getElementById('sec-popup').style.minHeight = '260px';
      document.getElementById('sec-behavior').style.minHeight = '400px';
      startTour();
      gotoStep(5);
      document.getElementById('settings-view').scrollTop = 0;
    });
    // A pool scrolled down first: step 7's popup section is near the top, so put the view at its
    // end to see the scroll bring it back.
    await s.page.evaluate(() => {
      const v = document.getElementById('settings-view');
      v.classList.remove('hidden');
      v.scrollTop = v.scrollHeight;
      v.classList.add('hidden');
    });
    await s.page.click('#tour-next');
    let st = await tourState(s.page);
    assert.equal(st.holeEmpty, true);
    assert.equal(st.view, 'settings');
    await s.page.waitForFunction(() => document.getElementById('tour-step').textContent === '7/10', null,
      { timeout: 5000 });
    st = await tourState(s.page);
    const sec = await rectOf(s.page, '#sec-popup');
    assert.equal(st.holeEmpty, false);
    assertBoxNear(st.hole, { left: sec.left - 6, top: Math.max(4, sec.top - 6) }, 'popup section lit');
    assert.ok(sec.top >= 0 && sec.bottom <= 640, `popup section in view: ${sec.top}..${sec.bottom}`);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

// For a screen reader: the tour takes the focus when it opens (without a ring until a key is
// pressed), each step is heard (the focused button, described by the step's title and text, is
// read again), a button the step hides hands the focus on, and the end leaves the focus on a
// control of the page, also when nothing had it before.
test('the focus: into the tour when it opens, the step heard at each change, out to the page at the end', async () => {
  const s = await openSettings(env, { storage: { wempo_lang: 'en' }, clock: true });
  try {
    const focus = () => s.page.evaluate(() => ({
      id: document.activeElement.id,
      ring: getComputedStyle(document.activeElement).outlineStyle !== 'none',
    }));
    await s.page.clock.runFor(1000);
    assert.deepEqual(await focus(), { id: 'tour-next', ring: false });
    assert.deepEqual(await s.page.evaluate(() => document.getElementById('tour-next').getAttribute('aria-describedby')
      .split(' ').map((id) => document.getElementById(id).textContent)),
    ['Welcome to Wempo', await s.page.evaluate(() => t('tour.1.d'))]);
    await s.page.evaluate(() => {
      window.__readAgain = [];
      new MutationObserver((list) => {
        for (const m of list) for (const n of m.addedNodes) if (n.id) window.__readAgain.push(n.id);
      }).observe(document.querySelector('.tour-foot'), { childList: true });
    });
    await key(s.page, 'Enter');
    await s.page.clock.runFor(1000);
    assert.equal((await tourState(s.page)).step, '2/10');
    assert.deepEqual(await focus(), { id: 'tour-next', ring: true });
    assert.deepEqual(await s.page.evaluate(() => window.__readAgain), ['tour-next']);
    // Back to the first step from the Back button, which that step hides: Next takes the focus.
    await key(s.page, 'Shift+Tab');
    assert.equal((await focus()).id, 'tour-back');
    await key(s.page, 'Enter');
    await s.page.clock.runFor(1000);
    assert.equal((await tourState(s.page)).step, '1/10');
    assert.equal((await focus()).id, 'tour-next');
    await key(s.page, 'Escape');
    assert.equal((await focus()).id, 'nav-home');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('a settings view the tour scrolled starts at its top when it is shown again', async () => {
  const s = await openSettings(env, { storage: ONBOARDED_NL });
  try {
    // Jumps instead of smooth scrolls; sections tall enough for step 8 to scroll the view.
    await s.page.emulateMedia({ reducedMotion: 'reduce' });
    await s.page.reload();
    await s.page.evaluate(() => {
      for (const id of ['sec-popup', 'sec-behavior', 'sec-schedule']) document.getElementById(id).style.minHeight = '400px';
      startTour();
      gotoStep(7);
    });
    await s.page.waitForFunction(() => document.getElementById('tour-step').textContent === '8/10');
    assert.ok(await s.page.evaluate(() => document.getElementById('settings-view').scrollTop) > 0, 'scrolled by the tour');
    // On to the progress view: the settings view is hidden with the position the tour gave it.
    await s.page.evaluate(() => gotoStep(8));
    await s.page.waitForFunction(() => document.getElementById('tour-step').textContent === '9/10');
    await key(s.page, 'Escape');
    await s.page.evaluate(() => document.getElementById('nav-settings').click());
    assert.equal(await s.page.evaluate(() => document.getElementById('settings-view').scrollTop), 0);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});
