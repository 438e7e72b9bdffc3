// The settings page's frame: the four columns, the theme tokens, and the shared helpers for
// exits, soft folds and row entry, with and without reduced motion.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { settingsPages, settle } = require('./lib/settings_helpers');


const env = settingsPages();
const open = (opts = {}) => env.open(opts);

// The same page again, with the system asking for reduced motion before the script reads it.
async function openReduced() {
  const s = await open();
  await s.page.emulateMedia({ reducedMotion: 'reduce' });
  await s.page.reload();
  await settle(s.page);
  return s;
}

test('four columns at their widths; the side columns scroll without a bar, the body never scrolls', async () => {
  const s = await open();
  try {
    const frame = await s.page.evaluate(() => {
      const w = (sel) => Math.round(document.querySelector(sel).getBoundingClientRect().width * 2) / 2;
      for (let i = 0; i < 30; i++) document.getElementById('pool-grid').appendChild(document.createElement('div')).className = 'sticker';
      const pool = document.getElementById('pool-panel');
      const cs = getComputedStyle(pool);
      return {
        widths: [w('.sidebar'), w('#pool-panel'), w('#home-view'), w('.right')],
        body: [getComputedStyle(document.body).overflow, document.documentElement.scrollHeight <= innerHeight],
        pool: [cs.overflowY, cs.overflowX, cs.overscrollBehaviorY, pool.scrollHeight > pool.clientHeight,
          pool.offsetWidth - pool.clientWidth - 0.5 <= 0.5],
      };
    });
    assert.deepEqual(frame.widths, [52, 210, 528, 260]);
    assert.deepEqual(frame.body, ['hidden', true]);
    assert.deepEqual(frame.pool, ['auto', 'hidden', 'contain', true, true]);
    assert.deepEqual(s.errors, []);
    assert.deepEqual(await s.cspViolations(), []);
  } finally {
    await s.close();
  }
});

test('the theme tokens switch with the body class dark', async () => {
  const s = await open();
  try {
    const read = () => s.page.evaluate(() => {
      const cs = getComputedStyle(document.body);
      return [cs.getPropertyValue('--bg-primary').trim(), cs.getPropertyValue('--accent-strong').trim(),
        cs.getPropertyValue('--track-off').trim(), getComputedStyle(document.querySelector('.sidebar')).backgroundColor];
    });
    assert.deepEqual(await read(), ['#EDE7D9', '#BC8A14', '#CBC0AE', 'rgb(75, 66, 55)']);
    await s.page.evaluate(() => document.body.classList.add('dark'));
    assert.deepEqual(await read(), ['#221E19', '#E6B53A', 'rgba(237, 231, 217, 0.20)', 'rgb(23, 19, 15)']);
  } finally {
    await s.close();
  }
});

test('animateOut: a second call on a leaving element does nothing; the callback comes after 300 or 180 ms', async () => {
  const s = await open();
  try {
    await s.page.evaluate(() => {
      window.__done = [];
      document.body.insertAdjacentHTML('beforeend', '<div id="a" style="padding:10px">a</div><div id="b">b</div>');
      animateOut(document.getElementById('a'), () => window.__done.push('a1'));
      animateOut(document.getElementById('a'), () => window.__done.push('a2'));
      animateOut(document.getElementById('b'), () => window.__done.push('b'), 'popping-out');
      animateOut(null, () => window.__done.push('none'));
    });
    const h = await s.page.evaluate(() => document.getElementById('a').style.height);
    assert.match(h, /^\d+(\.\d+)?px$/, 'an explicit start height');
    await s.page.clock.runFor(180);
    assert.deepEqual(await s.page.evaluate(() => window.__done), ['b']);
    await s.page.clock.runFor(120);
    assert.deepEqual(await s.page.evaluate(() => window.__done), ['b', 'a1']);
    await s.page.clock.runFor(1000);
    assert.deepEqual(await s.page.evaluate(() => window.__done), ['b', 'a1']);
  } finally {
    await s.close();
  }
});

test('markEnter slides in only rows new since the last draw of that list', async () => {
  const s = await open();
  try {
    const draw = (ids) => s.page.evaluate((list) => {
      const seen = new Set();
      const marked = list.filter((id) => {
        const el = document.createElement('div');
        markEnter('test', el, id, seen);
        return el.classList.contains('enter');
      });
      renderedKeys.test = seen;
      return marked;
    }, ids);
    assert.deepEqual(await draw(['a', 'b']), ['a', 'b'], 'first draw');
    assert.deepEqual(await draw(['a', 'b', 'c']), ['c']);
    assert.deepEqual(await draw([]), []);
    assert.deepEqual(await draw(['a']), ['a'], 'emptied, then one row');
  } finally {
    await s.close();
  }
});

const softState = (page) => page.evaluate(() => {
  const el = document.getElementById('soft');
  return { open: el.getAttribute('data-open'), display: getComputedStyle(el).display, height: el.style.height,
    opacity: el.style.opacity, transition: el.style.transition !== '' };
});

const SOFT_BOX = '<style>#soft { display: none; padding: 8px; margin-top: 6px; border: 1px solid red; }</style>' +
  '<div id="soft"><p style="margin:0;height:40px">x</p></div>';

test('showSoft and hideSoft fold in place and leave no inline values; a show during a fold ends shown', async () => {
  const s = await open();
  try {
    await s.page.evaluate((html) => document.getElementById('pool-panel').insertAdjacentHTML('afterbegin', html), SOFT_BOX);
    await s.page.evaluate(() => hideSoft(document.getElementById('soft')));
    assert.deepEqual(await softState(s.page), { open: '', display: 'none', height: '', opacity: '', transition: false },
      'hiding a hidden element only clears data-open');

    await s.page.evaluate(() => showSoft(document.getElementById('soft'), 'block'));
    let st = await softState(s.page);
    assert.deepEqual([st.open, st.display, st.height, st.opacity, st.transition], ['1', 'block', '58px', '1', true]);
    await s.page.clock.runFor(260);
    assert.deepEqual(await softState(s.page), { open: '1', display: 'block', height: '', opacity: '', transition: false });

    await s.page.evaluate(() => hideSoft(document.getElementById('soft')));
    st = await softState(s.page);
    assert.deepEqual([st.open, st.display, st.height], ['', 'block', '0px']);
    await s.page.clock.runFor(100);
    await s.page.evaluate(() => showSoft(document.getElementById('soft'), 'block'));
    await s.page.clock.runFor(400);
    assert.deepEqual(await softState(s.page), { open: '1', display: 'block', height: '', opacity: '', transition: false });
    assert.equal(await s.page.evaluate(() => SOFT_MS), 240);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('under reduced motion folds switch at once, exits vanish at once, callbacks keep their wait', async () => {
  const s = await openReduced();
  try {
    assert.equal(await s.page.evaluate(() => reducedMotion), true);
    await s.page.evaluate((html) => document.getElementById('pool-panel').insertAdjacentHTML('afterbegin', html), SOFT_BOX);
    await s.page.evaluate(() => showSoft(document.getElementById('soft'), 'block'));
    assert.deepEqual(await softState(s.page), { open: '1', display: 'block', height: '', opacity: '', transition: false });
    await s.page.evaluate(() => hideSoft(document.getElementById('soft')));
    assert.deepEqual((await softState(s.page)).display, 'none');

    const exit = await s.page.evaluate(() => {
      window.__done = 0;
      const row = document.querySelector('#active-list .r-row');
      animateOut(row, () => { window.__done++; });
      return [row.getBoundingClientRect().height, getComputedStyle(row).opacity,
        getComputedStyle(document.getElementById('home-view')).animationName];
    });
    assert.deepEqual(exit, [0, '0', 'none']);
    await s.page.clock.runFor(299);
    assert.equal(await s.page.evaluate(() => window.__done), 0);
    await s.page.clock.runFor(1);
    assert.equal(await s.page.evaluate(() => window.__done), 1);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('the current view\'s sidebar bar, 3 x 18 px, lies whole inside the window against its left edge', async () => {
  const s = await open();
  try {
    for (const nav of ['nav-home', 'nav-settings', 'nav-progress']) {
      await s.page.evaluate((id) => document.getElementById(id).click(), nav);
      const bar = await s.page.evaluate((id) => {
        const b = document.getElementById(id);
        const cs = getComputedStyle(b, '::before');
        const left = b.getBoundingClientRect().left + parseFloat(cs.left);
        return { left, width: parseFloat(cs.width), height: parseFloat(cs.height) };
      }, nav);
      assert.deepEqual(bar, { left: 0, width: 3, height: 18 }, nav);
    }
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});
