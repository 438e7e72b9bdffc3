// The do-not-disturb card: the chips, the card with its countdown line, the swap between them,
// the tray's dnd-changed and the start-time question. The page clock is controlled.
const { callsOf } = require('./lib/settings_helpers');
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

async function openDnd(replies = {}) {
  const h = await openSettings(env, { clock: true, storage: { wempo_onboarded: '1', wempo_lang: 'en' }, replies });
  await h.page.clock.runFor(50);
  return h;
}

// Which side shows once any swap has settled, and the card's line.
async function side(page) {
  await page.clock.runFor(600);
  return page.evaluate(() => {
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    const chips = shown('dnd-chips');
    const card = shown('dnd-active');
    return { side: chips && !card ? 'chips' : card && !chips ? 'card' : `chips ${chips}, card ${card}`,
             line: document.getElementById('dnd-status-text').textContent };
  });
}

const line = (page) => page.evaluate(() => document.getElementById('dnd-status-text').textContent);

test('the countdown line: minutes rounded up, at least 1, then back to the chips', async () => {
  const h = await openDnd();
  const { page } = h;
  try {
    assert.deepEqual((await side(page)).side, 'chips');
    await page.click('.dnd-chip[data-min="120"]');
    assert.deepEqual((await callsOf(h, 'set_dnd')).map((c) => c.args), [{ minutes: 120 }]);
    // side() ran 600 ms of the clock, less than one tick of the countdown's second.
    assert.deepEqual(await side(page), { side: 'card', line: '120 min left' });
    await page.clock.runFor(59000 - 600);
    assert.equal(await line(page), '120 min left', '7141 s left');
    await page.clock.runFor(1000);
    assert.equal(await line(page), '119 min left', '7140 s left');
    // Down to 61 s left, then 60, then 1.
    await page.clock.runFor((7200 - 61 - 60) * 1000);
    assert.equal(await line(page), '2 min left', '61 s left');
    await page.clock.runFor(1000);
    assert.equal(await line(page), '1 min left', '60 s left');
    await page.clock.runFor(59000);
    assert.equal(await line(page), '1 min left', '1 s left');
    await page.clock.runFor(1000);
    assert.equal((await side(page)).side, 'chips');
    assert.equal((await callsOf(h, 'set_dnd')).length, 1, 'the end of the countdown sends nothing');
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

// A sleep stops the page with the machine: its timers and its steady clock stand still while the wall
// clock goes on. The silence ends at the wall-clock time it promised, as the native side's does.
test('a sleep past the end shows the chips at the first tick after the wake; a clock stepped back stretches nothing', async () => {
  const h = await openDnd();
  const { page } = h;
  try {
    await page.click('.dnd-chip[data-min="30"]');
    assert.deepEqual(await side(page), { side: 'card', line: '30 min left' });
    const wall = await page.evaluate(() => Date.now());
    await page.clock.setSystemTime(wall + 10 * 3600 * 1000);
    await page.clock.runFor(1000);
    assert.equal((await side(page)).side, 'chips', 'a 10-hour sleep ran past it');

    // 20 minutes asleep: 10 minutes left.
    await page.click('.dnd-chip[data-min="30"]');
    assert.equal((await side(page)).side, 'card');
    await page.clock.setSystemTime((await page.evaluate(() => Date.now())) + 20 * 60000);
    await page.clock.runFor(1000);
    assert.equal(await line(page), '10 min left');

    // The wall clock stepped an hour back: the card still ends 30 minutes after it was set.
    await page.evaluate(() => showDndActive(1800));
    await page.clock.runFor(1000);
    await page.clock.setSystemTime((await page.evaluate(() => Date.now())) - 3600000);
    await page.clock.runFor(1000);
    assert.equal(await line(page), '30 min left');
    await page.clock.runFor(30 * 60000);
    assert.equal((await side(page)).side, 'chips');
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('at start: time left shows the card, none or a rejection keeps the chips', async () => {
  for (const [reply, want] of [[59, 'card'], [0, 'chips'], [{ reject: 'no' }, 'chips'], ['junk', 'chips']]) {
    const h = await openDnd({ get_dnd_remaining: reply });
    try {
      const shown = await side(h.page);
      assert.equal(shown.side, want, JSON.stringify(reply));
      if (want === 'card') {
        assert.equal(shown.line, '1 min left');
        // The reply came during the load, within a second of the clock's start.
        await h.page.clock.runFor(57000 - 600);
        assert.equal((await side(h.page)).side, 'card', 'still a second or more left');
        await h.page.clock.runFor(3000);
        assert.equal((await side(h.page)).side, 'chips', 'back after 59 s');
      }
      assert.deepEqual(h.errors, []);
    } finally {
      await h.close();
    }
  }
});

test('the off button, rejections, quick clicks and the tray', async () => {
  const h = await openDnd();
  const { page } = h;
  try {
    // A rejected set_dnd leaves the chips.
    await h.setReply('set_dnd', { reject: 'no' });
    await page.click('.dnd-chip[data-min="30"]');
    assert.equal((await side(page)).side, 'chips');
    await h.setReply('set_dnd', null);

    // Two quick clicks: the card once, counting from the second.
    await page.click('.dnd-chip[data-min="30"]');
    await page.clock.runFor(100);
    // The chips are folding away by now, so the second click goes to the element itself.
    await page.evaluate(() => document.querySelector('.dnd-chip[data-min="60"]').click());
    assert.deepEqual(await side(page), { side: 'card', line: '60 min left' });

    // The tray turns it to 60 while a 30-minute countdown runs: restarted from 60 minutes.
    await page.evaluate(() => showDndActive(1800));
    assert.equal(await line(page), '30 min left');
    await h.emit('dnd-changed', 60);
    assert.deepEqual(await side(page), { side: 'card', line: '60 min left' });
    await page.clock.runFor(60000);
    assert.equal(await line(page), '59 min left', 'one countdown only');

    // A rejected off keeps the card; an answered one shows the chips.
    await h.setReply('set_dnd', { reject: 'no' });
    await page.evaluate(() => document.getElementById('dnd-off').click());
    assert.equal((await side(page)).side, 'card');
    await h.setReply('set_dnd', null);
    await page.evaluate(() => document.getElementById('dnd-off').click());
    assert.equal((await side(page)).side, 'chips');
    assert.deepEqual((await callsOf(h, 'set_dnd')).map((c) => c.args.minutes), [30, 30, 60, 0, 0]);

    // Off from the tray while the chips show changes nothing; on and off quickly ends on the chips.
    await h.emit('dnd-changed', 0);
    assert.equal((await side(page)).side, 'chips');
    await h.emit('dnd-changed', 120);
    await page.clock.runFor(100);
    await h.emit('dnd-changed', 0);
    assert.equal((await side(page)).side, 'chips');
    await page.clock.runFor(5000);
    assert.equal((await side(page)).side, 'chips', 'no countdown left behind');
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

test('with reduced motion the chips and the card swap at once', async () => {
  const h = await openSettings(env, { storage: { wempo_onboarded: '1', wempo_lang: 'en' } });
  const { page } = h;
  try {
    await page.emulateMedia({ reducedMotion: 'reduce' });
    await page.reload();
    const shown = await page.evaluate(async () => {
      document.querySelector('.dnd-chip[data-min="30"]').click();
      await Promise.resolve();
      await Promise.resolve();
      const d = (id) => getComputedStyle(document.getElementById(id)).display;
      return [d('dnd-chips'), d('dnd-active')];
    });
    assert.deepEqual(shown, ['none', 'flex']);
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});

// The keyboard's focus through a swap: on to the other side's first button once it unfolds,
// unless the user has put it somewhere else meanwhile; the chips and the off button say what
// they do, and the off button the state and the time left.
test('from the keyboard: the focus follows the swap, but not past a control the user went to meanwhile', async () => {
  const h = await openDnd();
  const { page } = h;
  try {
    const focusedId = () => page.evaluate(() => document.activeElement.id || document.activeElement.className);
    await page.focus('.dnd-chip[data-min="60"]');
    await page.keyboard.press('Enter');
    await page.clock.runFor(600);
    assert.equal(await focusedId(), 'dnd-off');
    assert.equal(await page.getAttribute('#dnd-off', 'aria-label'), 'Turn off do not disturb');
    assert.deepEqual(await page.evaluate(() => document.getElementById('dnd-off').getAttribute('aria-describedby')
      .split(' ').map((id) => document.getElementById(id).textContent)), ['Do not disturb', '60 min left']);

    // Off, and the Today field taken before the chips come back: the focus stays in the field.
    await page.keyboard.press('Enter');
    await page.clock.runFor(100);
    await page.evaluate(() => openTodayForm());
    await page.keyboard.type('Ca');
    await page.clock.runFor(600);
    assert.equal(await focusedId(), 'today-text');
    await page.keyboard.type('ll');
    assert.equal(await page.inputValue('#today-text'), 'Call');
    assert.equal(await page.getAttribute('.dnd-chip[data-min="30"]', 'aria-label'), 'Do not disturb for 30 min');
    assert.deepEqual(h.errors, []);
  } finally {
    await h.close();
  }
});
