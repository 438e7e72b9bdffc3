// The countdown dots: they dim right to left over the display time, and timers of an
// earlier popup never touch the next one. The page clock is controlled here.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startPages } = require('./lib/pages');

let env;
before(async () => {
  env = await startPages();
});
after(async () => {
  await env.stop();
});

const goneDots = (page) =>
  page.evaluate(() => [...document.querySelectorAll('.dot')].filter((d) => d.classList.contains('gone')).map((d) => d.id));

// Moves the page clock to `target` ms after `start`.
async function runTo(page, start, target) {
  const now = await page.evaluate(() => Date.now());
  if (start + target > now) await page.clock.runFor(start + target - now);
}

// Moments (ms after the reveal) at which d6, d5, ..., d0 dim.
const SCHEDULES = [
  { label: '5000 ms', data: { duration: 5000 }, at: [0, 714, 1429, 2143, 2857, 3571, 4286] },
  { label: '7000 ms', data: { duration: 7000 }, at: [0, 1000, 2000, 3000, 4000, 5000, 6000] },
  { label: 'zero duration', data: { duration: 0 }, at: [0, 714, 1429, 2143, 2857, 3571, 4286] },
  { label: 'no duration', data: {}, at: [0, 714, 1429, 2143, 2857, 3571, 4286] },
  { label: 'no popup data yet', data: null, at: [0, 714, 1429, 2143, 2857, 3571, 4286] },
];

test('dots dim from right to left on the schedule of the display time', async () => {
  const p = await env.open('popup.html', { clock: true });
  try {
    for (const { label, data, at } of SCHEDULES) {
      if (data) {
        await p.page.evaluate((d) => showPopup({ subtitle: 's', title: 't', type: 'water', ...d }), data);
      }
      assert.deepEqual(await goneDots(p.page), [], `${label}: all dots lit before the reveal`);
      const start = await p.page.evaluate(() => {
        revealPopup();
        return Date.now();
      });
      for (let k = 0; k < at.length; k++) {
        if (at[k] > 0) {
          await runTo(p.page, start, at[k] - 15);
          const before = await goneDots(p.page);
          assert.equal(before.length, k, `${label}: ${k} dots gone just before ${at[k]} ms`);
        }
        await runTo(p.page, start, at[k] + 15);
        const expected = [];
        for (let i = 6; i >= 6 - k; i--) expected.unshift('d' + i);
        assert.deepEqual(await goneDots(p.page), expected, `${label}: just after ${at[k]} ms`);
      }
      // Reset for the next case: a popup without data keeps no dimmed dots from before.
      await p.page.evaluate(() => {
        hidePopupAnim();
        showPopup({ duration: 5000, subtitle: '', title: '', type: 'water' });
        lastData = null;
      });
    }
  } finally {
    await p.close();
  }
});

test('a new popup cancels the countdown of the previous one', async () => {
  const p = await env.open('popup.html', { clock: true });
  try {
    await p.page.evaluate(() => {
      showPopup({ duration: 7000, subtitle: 's', title: 'first', type: 'water' });
      revealPopup();
    });
    await p.page.clock.runFor(2500);
    assert.deepEqual(await goneDots(p.page), ['d4', 'd5', 'd6']);

    await p.page.evaluate(() => showPopup({ duration: 7000, subtitle: 's', title: 'second', type: 'nek' }));
    await p.page.clock.runFor(8000);
    assert.deepEqual(await goneDots(p.page), [], 'late timers of the first popup dim nothing');

    // Revealing twice keeps one countdown: the second reveal restarts it, so d4 dims 2000 ms
    // after the second reveal and not 2000 ms after the first.
    await p.page.evaluate(() => revealPopup());
    await p.page.clock.runFor(1500);
    await p.page.evaluate(() => revealPopup());
    await p.page.clock.runFor(1900);
    assert.deepEqual(await goneDots(p.page), ['d5', 'd6']);
    await p.page.clock.runFor(200);
    assert.deepEqual(await goneDots(p.page), ['d4', 'd5', 'd6']);
  } finally {
    await p.close();
  }
});

test('the card fades in on reveal and out on hide, which also stops the dots', async () => {
  const p = await env.open('popup.html', { clock: true });
  try {
    const isIn = () => p.page.evaluate(() => document.getElementById('popup').classList.contains('in'));
    await p.page.evaluate(() => showPopup({ duration: 7000, subtitle: 's', title: 't', type: 'kaak' }));
    assert.equal(await isIn(), false, 'prepared but not shown');
    await p.page.evaluate(() => revealPopup());
    await p.page.clock.runFor(100);
    assert.equal(await isIn(), true, 'shown after the next frame');

    await p.page.clock.runFor(1800);
    await p.page.evaluate(() => hidePopupAnim());
    assert.equal(await isIn(), false, 'hidden at once');
    const goneAtHide = await goneDots(p.page);
    assert.deepEqual(goneAtHide, ['d5', 'd6']);
    await p.page.clock.runFor(8000);
    assert.deepEqual(await goneDots(p.page), goneAtHide, 'no dot dims after the hide');

    // A hide in the same moment as the reveal leaves the card hidden.
    await p.page.evaluate(() => {
      showPopup({ duration: 0, subtitle: 's', title: 't', type: 'kaak' });
      revealPopup();
      hidePopupAnim();
    });
    await p.page.clock.runFor(200);
    assert.equal(await isIn(), false, 'a hide before the fade-in frame wins');

    // showPopup hides a card that is still shown and lights every dot again.
    await p.page.evaluate(() => revealPopup());
    await p.page.clock.runFor(3000);
    assert.equal(await isIn(), true);
    await p.page.evaluate(() => showPopup({ duration: 5000, subtitle: 's', title: 't', type: 'kaak' }));
    assert.equal(await isIn(), false);
    assert.deepEqual(await goneDots(p.page), []);
  } finally {
    await p.close();
  }
});
