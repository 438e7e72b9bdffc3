// The popup card's look: colours per popup type, light and dark, the three sizes, a
// see-through window outside the card, and texts that never turn into markup.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startPages, rgb, POPUP_SIZES } = require('./lib/pages');

let env;
before(async () => {
  env = await startPages();
});
after(async () => {
  await env.stop();
});

async function showCard(p, data, { dark = false, size } = {}) {
  await p.page.evaluate(
    ([data, dark, size]) => {
      document.body.classList[dark ? 'add' : 'remove']('dark');
      if (size === null) delete document.body.dataset.size;
      else if (size !== undefined) document.body.dataset.size = size;
      showPopup(data);
    },
    [data, dark, size],
  );
}

// Waits until every transition the last change started has run to its end. A transition
// that a later change replaces is cancelled (its promise rejects) and leaves the list, and
// the one that replaced it is waited for in the next pass.
function transitionsEnded(page) {
  return page.evaluate(async () => {
    for (let running = document.getAnimations(); running.length > 0; running = document.getAnimations()) {
      await Promise.allSettled(running.map((a) => a.finished));
    }
  });
}

function readLook(page) {
  return page.evaluate(() => {
    const cs = (id) => getComputedStyle(document.getElementById(id));
    const q = (sel) => getComputedStyle(document.querySelector(sel));
    const dots = [...document.querySelectorAll('.dot')].map((d) => getComputedStyle(d).backgroundColor);
    return {
      band: cs('popup-side').backgroundColor,
      mark: cs('popup-mark').color,
      dots,
      bandWidth: document.getElementById('popup-side').getBoundingClientRect().width,
      markSize: cs('popup-mark').fontSize,
      titleSize: cs('popup-title').fontSize,
      subSize: cs('popup-sub').fontSize,
      actSize: cs('snooze-btn').fontSize,
      closeSize: cs('skip-btn').fontSize,
      dotWidth: document.getElementById('d0').getBoundingClientRect().width,
      pad: q('.popup-body').padding,
      footerGap: q('.popup-footer').marginTop,
      card: cs('popup').backgroundColor,
      title: cs('popup-title').color,
      sub: cs('popup-sub').color,
      snooze: cs('snooze-btn').color,
      close: cs('skip-btn').color,
    };
  });
}

const BAND_COLOURS = [
  ['water', '#7C7468', '#EDE7D9'],
  ['ogen', '#D5A021', '#4B4237'],
  ['houding', '#BD6B3C', '#EDE7D9'],
  ['lopen', '#8F8242', '#4B4237'],
  ['adem', '#A08C84', '#4B4237'],
  ['knipperen', '#D5A021', '#4B4237'],
  ['polsen', '#BD6B3C', '#EDE7D9'],
  ['nek', '#7C7468', '#EDE7D9'],
  ['kaak', '#8F8242', '#4B4237'],
  ['snacken', '#BD6B3C', '#EDE7D9'],
  ['helderheid', '#D5A021', '#4B4237'],
  // Types without an entry of their own take the custom colours.
  ['custom_telefoon_wegleggen', '#D5A021', '#4B4237'],
  ['test', '#D5A021', '#4B4237'],
  ['once', '#D5A021', '#4B4237'],
  ['', '#D5A021', '#4B4237'],
  ['toString', '#D5A021', '#4B4237'],
];

test('band, mark and dots take the colours of the popup type', async () => {
  const p = await env.open('popup.html');
  try {
    for (const [type, band, mark] of BAND_COLOURS) {
      await showCard(p, { duration: 5000, subtitle: 's', title: 't', type });
      const look = await readLook(p.page);
      assert.equal(look.band, rgb(band), `band of ${type}`);
      assert.equal(look.mark, rgb(mark), `mark of ${type}`);
      assert.deepEqual(look.dots, Array(7).fill(rgb(band)), `dots of ${type}`);
    }
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

const SIZES = {
  small: { bandWidth: 52, markSize: '22px', titleSize: '12px', subSize: '10px', actSize: '9px', closeSize: '13px', dotWidth: 4, pad: '10px 12px 9px', footerGap: '6px' },
  medium: { bandWidth: 64, markSize: '26px', titleSize: '13px', subSize: '11px', actSize: '10px', closeSize: '14px', dotWidth: 5, pad: '14px 16px 12px', footerGap: '8px' },
  large: { bandWidth: 76, markSize: '32px', titleSize: '15px', subSize: '13px', actSize: '12px', closeSize: '16px', dotWidth: 6, pad: '18px 20px 15px', footerGap: '11px' },
};
const LOOKS = {
  light: { card: '#EDE7D9', title: '#4B4237', sub: '#736B60', snooze: '#736B60', close: '#736B60' },
  dark: { card: '#221E19', title: '#EDE7D9', sub: '#B6AC9D', snooze: '#B6AC9D', close: '#B6AC9D' },
};

test('sizes and light or dark look are independent of each other', async () => {
  // `shown` is what the page receives as data-size; anything but small or large is medium.
  const cases = [
    { shown: 'small', sizes: 'small' },
    { shown: 'medium', sizes: 'medium' },
    { shown: 'large', sizes: 'large' },
    { shown: 'huge', sizes: 'medium' },
    { shown: null, sizes: 'medium' },
  ];
  const p = await env.open('popup.html');
  try {
    for (const { shown, sizes } of cases) {
      await p.page.setViewportSize(POPUP_SIZES[sizes]);
      for (const look of ['light', 'dark']) {
        await showCard(p, { duration: 5000, subtitle: 's', title: 't', type: 'water' }, { dark: look === 'dark', size: shown });
        await transitionsEnded(p.page); // the close mark's colour change takes 0.12 s
        const got = await readLook(p.page);
        const label = `data-size ${shown}, ${look}`;
        for (const [k, v] of Object.entries(SIZES[sizes])) assert.equal(got[k], v, `${k} for ${label}`);
        for (const [k, v] of Object.entries(LOOKS[look])) assert.equal(got[k], rgb(v), `${k} for ${label}`);
      }
    }
  } finally {
    await p.close();
  }
});

// Reads pixels of a PNG by drawing it on a canvas in the page (data images are allowed there).
function pixelsOf(page, png, points) {
  return page.evaluate(
    async ([b64, points]) => {
      const img = new Image();
      img.src = 'data:image/png;base64,' + b64;
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width;
      c.height = img.height;
      const g = c.getContext('2d');
      g.drawImage(img, 0, 0);
      return points.map(([x, y]) => [...g.getImageData(x, y, 1, 1).data]);
    },
    [png.toString('base64'), points],
  );
}

test('outside the rounded card the window stays see-through', async () => {
  const p = await env.open('popup.html');
  try {
    for (const dark of [false, true]) {
      await showCard(p, { duration: 5000, subtitle: 's', title: 't', type: 'ogen' }, { dark, size: 'medium' });
      await p.page.evaluate(() => revealPopup());
      await p.page.waitForFunction(() => getComputedStyle(document.getElementById('popup')).opacity === '1');
      await transitionsEnded(p.page); // colours settle after the look changed
      const bg = await p.page.evaluate(() => [
        getComputedStyle(document.documentElement).backgroundColor,
        getComputedStyle(document.body).backgroundColor,
      ]);
      assert.deepEqual(bg, ['rgba(0, 0, 0, 0)', 'rgba(0, 0, 0, 0)']);
      const shot = await p.page.screenshot({ omitBackground: true });
      const { width, height } = POPUP_SIZES.medium;
      const [corner, otherCorner, band, card] = await pixelsOf(p.page, shot, [
        [0, 0],
        [width - 1, height - 1],
        [30, 80],
        [200, 95],
      ]);
      const label = dark ? 'dark' : 'light';
      assert.equal(corner[3], 0, `top-left corner outside the radius, ${label}`);
      assert.equal(otherCorner[3], 0, `bottom-right corner outside the radius, ${label}`);
      assert.deepEqual(band, [213, 160, 33, 255], `band paints fully, ${label}`);
      assert.deepEqual(card, dark ? [34, 30, 25, 255] : [237, 231, 217, 255], `card paints fully, ${label}`);
      await p.page.evaluate(() => hidePopupAnim());
    }
  } finally {
    await p.close();
  }
});

test('titles and subtitles with markup characters are shown literally', async () => {
  const p = await env.open('popup.html');
  try {
    const texts = [
      { title: '<b>bold</b> & <i>more</i>', subtitle: '<img src=x onerror="window.__hit=1">' },
      { title: 'a "quote" and a \\ backslash', subtitle: '&amp; &lt;script&gt;' },
    ];
    for (const { title, subtitle } of texts) {
      await showCard(p, { duration: 5000, subtitle, title, type: 'custom_x' });
      const shown = await p.page.evaluate(() => ({
        title: document.getElementById('popup-title').textContent,
        sub: document.getElementById('popup-sub').textContent,
        elements: document.querySelectorAll('#popup-title *, #popup-sub *').length,
        hit: window.__hit === 1,
      }));
      assert.deepEqual(shown, { title, sub: subtitle, elements: 0, hit: false });
    }
    assert.deepEqual(await p.cspViolations(), []);
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

test('the page loads under the content-security policy without errors', async () => {
  const p = await env.open('popup.html');
  try {
    const state = await p.page.evaluate(() => ({
      globals: ['showPopup', 'revealPopup', 'hidePopupAnim'].map((n) => typeof window[n]),
      sound: bubbleSound instanceof Audio && bubbleSound.src.endsWith('/audio/bubble.mp3'),
      volume: bubbleSound.volume,
      title: document.title,
      lang: document.documentElement.lang,
      mark: document.getElementById('popup-mark').textContent,
      visible: getComputedStyle(document.getElementById('popup')).opacity,
    }));
    assert.deepEqual(state, {
      globals: ['function', 'function', 'function'],
      sound: true,
      volume: 0.5,
      title: 'Wempo Popup',
      lang: 'en',
      mark: 'W',
      visible: '0',
    });
    // The native side's sound statement must not throw even when the file cannot play.
    await p.page.evaluate(() => {
      bubbleSound.volume = 0.25;
      bubbleSound.currentTime = 0;
      bubbleSound.play().catch(() => {});
    });
    assert.deepEqual(await p.cspViolations(), []);
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

// Left edges of each character of an element's text, in text order.
function charLefts(page, id) {
  return page.evaluate((elId) => {
    const node = document.getElementById(elId).firstChild;
    const range = document.createRange();
    const lefts = [];
    for (let i = 0; i < node.length; i++) {
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      lefts.push(range.getBoundingClientRect().left);
    }
    return lefts;
  }, id);
}
const increasing = (xs) => xs.every((x, i) => i === 0 || x > xs[i - 1]);

test('a 40-character word wraps inside the card at every size; so does a 60-character subtitle', async () => {
  const p = await env.open('popup.html');
  try {
    const titles = ['W'.repeat(40), 'Donaudampfschifffahrtsgesellschaftskapit', 'x'.repeat(39) + '\u{1F642}'];
    for (const size of ['small', 'medium', 'large']) {
      await p.page.setViewportSize(POPUP_SIZES[size]);
      for (const title of titles) {
        await showCard(p, { type: 'water', title, subtitle: 'm'.repeat(60), duration: 5000 }, { size });
        const box = await p.page.evaluate(() => {
          const r = (id) => document.getElementById(id).getBoundingClientRect();
          const el = (id) => document.getElementById(id);
          return {
            card: r('popup').right,
            title: r('popup-title').right,
            close: r('skip-btn').left,
            titleFits: el('popup-title').scrollWidth <= el('popup-title').clientWidth,
            subFits: el('popup-sub').scrollWidth <= el('popup-sub').clientWidth,
          };
        });
        const what = `${size}: ${title}`;
        assert.ok(box.titleFits && box.subFits, `${what}: ${JSON.stringify(box)}`);
        assert.ok(box.title <= box.card, what);
        // The text (not its padding) stays clear of the close button.
        const textRight = Math.max(...(await charLefts(p.page, 'popup-title')));
        assert.ok(textRight < box.close, `${what}: ${textRight} >= ${box.close}`);
      }
    }
  } finally {
    await p.close();
  }
});

test('a right-to-left title runs in its own direction and turns nothing else of the card around', async () => {
  const p = await env.open('popup.html');
  try {
    const subtitle = 'Take a glass';
    for (const title of ['\u05E9\u05EA\u05D4 \u05DE\u05D9\u05DD!', '\u200F\u05E9\u05EA\u05D4!', '\u202E\u05E9\u05EA\u05D4!',
      '\u0627\u0634\u0631\u0628 \u0627\u0644\u0645\u0627\u0621!']) {
      await showCard(p, { type: 'water', title, subtitle, duration: 5000 }, { size: 'medium' });
      const what = JSON.stringify(title);
      // The title's own end mark sits at its left end, where a right-to-left line ends.
      const lefts = await charLefts(p.page, 'popup-title');
      const bang = lefts[title.length - 1];
      const letters = lefts.slice(0, -1).filter((_, i) => !/[\u200F\u202E ]/.test(title[i]));
      assert.ok(letters.every((x) => bang < x), `${what}: ${lefts}`);
      // The subtitle and the buttons read left to right, in their places.
      assert.ok(increasing(await charLefts(p.page, 'popup-sub')), what);
      assert.ok(increasing(await charLefts(p.page, 'snooze-btn')), what);
      const place = await p.page.evaluate(() => {
        const r = (id) => document.getElementById(id).getBoundingClientRect();
        return { subLeft: r('popup-sub').left, bodyLeft: document.querySelector('.popup-body').getBoundingClientRect().left,
          snoozeRight: r('snooze-btn').right, dotsLeft: r('d0').left, d6: r('d6').left };
      });
      assert.ok(place.dotsLeft < place.d6 && place.d6 < place.snoozeRight, what);
      const subStart = (await charLefts(p.page, 'popup-sub'))[0];
      assert.ok(subStart - place.bodyLeft < 20, `${what}: subtitle starts at the left`);
    }
  } finally {
    await p.close();
  }
});

test('a title or subtitle of megabytes is laid out cut; the snooze command still carries it whole', async () => {
  const p = await env.open('popup.html');
  try {
    const title = 't'.repeat(299) + '\u{1F642}' + 'u'.repeat(1024 * 1024);
    const subtitle = 's'.repeat(2 * 1024 * 1024);
    await showCard(p, { type: 'custom_x', title, subtitle, duration: 5000 });
    const shown = await p.page.evaluate(() => [document.getElementById('popup-title').textContent,
      document.getElementById('popup-sub').textContent]);
    assert.deepEqual(shown, ['t'.repeat(299) + '\u2026', 's'.repeat(300) + '\u2026']);
    await p.page.click('#snooze-btn');
    const call = await p.page.evaluate(() => window.__bridgeCalls.find((c) => c.name === 'snooze_popup'));
    assert.deepEqual([call.args.title.length, call.args.subtitle.length], [title.length, subtitle.length]);
  } finally {
    await p.close();
  }
});
