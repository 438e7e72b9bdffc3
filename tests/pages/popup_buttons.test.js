// The snooze and close buttons: what they send through the bridge, their labels in the
// language the settings page stored, and the close tooltip of a fixed-time popup.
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

const show = (page, data) => page.evaluate((d) => showPopup(d), data);
const labels = (page) =>
  page.evaluate(() => ({
    snooze: document.getElementById('snooze-btn').textContent,
    close: document.getElementById('skip-btn').title,
  }));

test('buttons before any popup send empty texts', async () => {
  const p = await env.open('popup.html');
  try {
    await p.page.click('#snooze-btn');
    await p.page.click('#skip-btn');
    assert.deepEqual(await p.calls(), [
      { name: 'snooze_popup', args: { rtype: '', title: '', subtitle: '' } },
      { name: 'skip_popup', args: { rtype: '' } },
    ]);
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

test('buttons send the data of the last popup and fade the card out', async () => {
  const p = await env.open('popup.html');
  try {
    await show(p.page, { duration: 5000, subtitle: 'Oude tekst', title: 'Eerste', type: 'water' });
    await show(p.page, { duration: 8000, subtitle: 'Bel "om 3" \\ direct', title: 'Tandarts <bellen>', type: 'once' });
    await p.page.evaluate(() => revealPopup());
    await p.page.waitForFunction(() => document.getElementById('popup').classList.contains('in'));

    await p.page.click('#snooze-btn');
    assert.equal(await p.page.evaluate(() => document.getElementById('popup').classList.contains('in')), false);
    await show(p.page, { duration: 5000, subtitle: 'Even rechtop', title: 'Houding', type: 'houding' });
    await p.page.click('#skip-btn');

    assert.deepEqual(await p.calls(), [
      { name: 'snooze_popup', args: { rtype: 'once', title: 'Tandarts <bellen>', subtitle: 'Bel "om 3" \\ direct' } },
      { name: 'skip_popup', args: { rtype: 'houding' } },
    ]);
  } finally {
    await p.close();
  }
});

test('a refused command leaves the page working', async () => {
  const p = await env.open('popup.html');
  try {
    await p.page.evaluate(() => {
      window.__WEMPO__.invoke_command = (name) => {
        window.__bridgeCalls.push({ name });
        return Promise.reject(new Error('refused'));
      };
    });
    await show(p.page, { duration: 5000, subtitle: 's', title: 't', type: 'nek' });
    await p.page.click('#skip-btn');
    await p.page.click('#snooze-btn');
    await p.page.waitForFunction(() => window.__bridgeCalls.length >= 2);
    // The refusals are handled in the page's next task at the latest.
    await p.page.evaluate(() => new Promise((r) => setTimeout(r, 0)));
    assert.deepEqual(await p.calls(), [{ name: 'skip_popup' }, { name: 'snooze_popup' }]);
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

const DUTCH = { snooze: 'snooze', close: 'Sluiten (niet gedaan)', once: 'Niet meer relevant' };
const ENGLISH = { snooze: 'snooze', close: 'Close (not done)', once: 'No longer relevant' };
const SPANISH = { snooze: 'posponer', close: 'Cerrar (no hecho)', once: 'Ya no relevante' };

test('labels follow the stored language, Dutch when none', async () => {
  const cases = [
    { stored: undefined, expect: DUTCH },
    { stored: 'nl', expect: DUTCH },
    { stored: 'en', expect: ENGLISH },
    { stored: 'es', expect: SPANISH },
    { stored: 'fr', expect: DUTCH },
    { stored: 'EN', expect: DUTCH },
    { stored: '', expect: DUTCH },
  ];
  const p = await env.open('popup.html');
  try {
    for (const { stored, expect } of cases) {
      // Store as the settings page would, then load the popup page afresh.
      await p.page.evaluate((code) => {
        if (code === null) localStorage.removeItem('wempo_lang');
        else localStorage.setItem('wempo_lang', code);
      }, stored === undefined ? null : stored);
      await p.page.reload();
      for (const type of ['water', 'custom_planten', 'test', 'once']) {
        await show(p.page, { duration: 5000, subtitle: 's', title: 't', type });
        const want = { snooze: expect.snooze, close: type === 'once' ? expect.once : expect.close };
        assert.deepEqual(await labels(p.page), want, `stored ${JSON.stringify(stored)}, type ${type}`);
      }
    }
  } finally {
    await p.close();
  }
});

test('a language stored by the settings page applies from the next popup on', async () => {
  const p = await env.open('popup.html');
  try {
    const steps = [
      { store: null, expect: DUTCH },
      { store: 'es', expect: SPANISH },
      { store: 'fr', expect: SPANISH }, // not one of ours: the current language stays
      { store: 'en', expect: ENGLISH },
      { store: 'nl', expect: DUTCH },
    ];
    for (const { store, expect } of steps) {
      if (store !== null) await p.page.evaluate((code) => localStorage.setItem('wempo_lang', code), store);
      await show(p.page, { duration: 5000, subtitle: 's', title: 't', type: 'once' });
      assert.deepEqual(await labels(p.page), { snooze: expect.snooze, close: expect.once }, `after storing ${store}`);
    }
    // Storing the language between popups does not touch the card that is up.
    await p.page.evaluate(() => localStorage.setItem('wempo_lang', 'es'));
    assert.deepEqual(await labels(p.page), { snooze: DUTCH.snooze, close: DUTCH.once });
  } finally {
    await p.close();
  }
});
