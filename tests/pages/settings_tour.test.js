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

// What the tour shows: open or not, the step count, title, hole box and marks, card box and
// arrow, the centre view on screen.
const tourState = (page) =>
  page.evaluate(() => {
    const tour = document.getElementById('tour');
    const hole = document.getElementById('tour-hole');
    const card = document.getElementById('tour-card');
    const view = ['home-view', 'settings-view', 'progress-view'].find(
      (id) => !document.getElementById(id).classList.contains('hidden'));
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
      // Zero height counts as not there.
      active.style.height = '0px';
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
