// The text table inside a real page: applyStatic fills the marked elements as text.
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

test('applyStatic fills text, placeholder and tooltip of marked elements in the current language', async () => {
  const p = await env.open('popup.html', { storage: { wempo_lang: 'es' } });
  try {
    assert.equal(await p.page.evaluate(() => getLang()), 'es', 'the stored language at load');
    const read = () =>
      p.page.evaluate(() => {
        applyStatic();
        const el = (id) => document.getElementById(id);
        return {
          text: el('x-text').textContent,
          children: el('x-text').children.length,
          ph: el('x-input').placeholder,
          title: el('x-btn').title,
          missing: el('x-missing').textContent,
          untouched: el('x-plain').textContent,
        };
      });
    await p.page.evaluate(() => {
      document.body.insertAdjacentHTML(
        'beforeend',
        '<div id="x-text" data-i18n="tagline"><b>old</b></div>' +
          '<input id="x-input" data-i18n-ph="todayWhatPh">' +
          '<button id="x-btn" data-i18n-title="removeTitle" data-i18n="remove"></button>' +
          '<span id="x-missing" data-i18n="remhow.water"></span>' +
          '<span id="x-plain">keep me</span>',
      );
    });
    assert.deepEqual(await read(), {
      text: 'Tu compañero de trabajo silencioso.',
      children: 0,
      ph: 'p. ej. Llamar al dentista',
      title: 'Quitar',
      missing: 'remhow.water',
      untouched: 'keep me',
    });
    await p.page.evaluate(() => setLang('en'));
    assert.deepEqual(await read(), {
      text: 'Your quiet work buddy.',
      children: 0,
      ph: 'e.g. Call the dentist',
      title: 'Remove',
      missing: 'remhow.water',
      untouched: 'keep me',
    });
    assert.equal(await p.page.evaluate(() => localStorage.getItem('wempo_lang')), 'en');
    assert.equal(await p.page.evaluate(() => document.getElementById('x-btn').textContent), 'Remove');
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});
