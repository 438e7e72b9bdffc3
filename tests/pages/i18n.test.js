// The page text table and its lookup, loaded as a page would load it.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { loadI18n } = require('./lib/load_i18n');

const LANGS = ['nl', 'en', 'es'];
const REMINDER_KEYS = ['water', 'ogen', 'houding', 'lopen', 'adem', 'knipperen', 'polsen', 'nek', 'kaak', 'snacken', 'helderheid'];
const STRUCTURED = ['dayblock', 'quotes'];
// Texts that name the system: one text per system the program is built for.
const BY_PLATFORM = ['autostart'];

const { run } = loadI18n();
const TR = run('TRANSLATIONS');

// Every text of one language, each with a path naming where it sits.
function allTexts(entry, where, out = []) {
  if (typeof entry === 'string') out.push([where, entry]);
  else if (Array.isArray(entry)) entry.forEach((e, i) => allTexts(e, `${where}[${i}]`, out));
  else for (const [k, v] of Object.entries(entry)) allTexts(v, `${where}.${k}`, out);
  return out;
}

test('all languages hold the same keys: 180 plain texts (one of them per system) and the two structured entries', () => {
  assert.deepEqual(Object.keys(TR).sort(), [...LANGS].sort());
  const nlKeys = Object.keys(TR.nl).sort();
  for (const lang of LANGS) {
    assert.deepEqual(Object.keys(TR[lang]).sort(), nlKeys, `keys of ${lang}`);
    const plain = Object.keys(TR[lang]).filter((k) => !STRUCTURED.includes(k));
    assert.equal(plain.length, 180, `plain texts of ${lang}`);
    for (const k of plain) {
      if (BY_PLATFORM.includes(k)) {
        assert.deepEqual(Object.keys(TR[lang][k]).sort(), ['linux', 'windows'], `${lang}.${k} by system`);
        for (const text of Object.values(TR[lang][k])) assert.equal(typeof text, 'string', `${lang}.${k} is text`);
      } else {
        assert.equal(typeof TR[lang][k], 'string', `${lang}.${k} is text`);
      }
      assert.match(k, /^[a-z][A-Za-z0-9]*(\.[A-Za-z0-9-]+)*$/, `key ${k}`);
    }
    for (const s of STRUCTURED) assert.equal(typeof TR[lang][s], 'object', `${lang}.${s}`);
  }
  // Families the settings page builds keys for.
  for (const r of REMINDER_KEYS) {
    for (const family of ['rem', 'remdesc', 'remwhy']) assert.ok(nlKeys.includes(`${family}.${r}`), `${family}.${r}`);
  }
  for (let i = 1; i <= 10; i++) {
    assert.ok(nlKeys.includes(`tour.${i}.t`) && nlKeys.includes(`tour.${i}.d`), `tour step ${i}`);
  }
  assert.deepEqual(nlKeys.filter((k) => k.startsWith('remhow.')), ['remhow.ogen']);
});

test('the day summary and the quotes have their shape in every language', () => {
  const blockKeys = [...REMINDER_KEYS, 'custom'].sort();
  const zeroHeads = {
    nl: ['De dag is nog jong.', 'Rustige dag.'],
    en: ['The day is still young.', 'Quiet day.'],
    es: ['El día acaba de empezar.', 'Día tranquilo.'],
  };
  for (const lang of LANGS) {
    const b = TR[lang].dayblock;
    assert.deepEqual(Object.keys(b).sort(), ['details', 'heads', 'subs', 'timesOne', 'timesOther', 'zeroEarly', 'zeroLate']);
    assert.deepEqual(Object.keys(b.heads).sort(), blockKeys, `${lang} heads`);
    assert.deepEqual(Object.keys(b.subs).sort(), blockKeys, `${lang} subs`);
    for (const k of blockKeys) {
      assert.equal(b.subs[k].length, 3, `${lang} subs.${k}`);
      for (const s of b.subs[k]) assert.ok(typeof s === 'string' && s.trim().length > 0, `${lang} subs.${k} text`);
    }
    [b.zeroEarly, b.zeroLate].forEach((pairs, i) => {
      assert.equal(pairs.length, 3, `${lang} zero list ${i}`);
      for (const pair of pairs) {
        assert.equal(pair.length, 2);
        assert.equal(pair[0], zeroHeads[lang][i], `${lang} zero head ${i}`);
        assert.ok(pair[1].trim().length > 0);
      }
      assert.equal(new Set(pairs.map((p) => p[1])).size, 3, `${lang} zero lines differ`);
    });
    assert.equal(TR[lang].quotes.length, 4, `${lang} quotes`);
  }
});

test('no text holds markup characters or is empty', () => {
  for (const lang of LANGS) {
    for (const [where, text] of allTexts(TR[lang], lang)) {
      assert.doesNotMatch(text, /[<>&]/, where);
      assert.ok(text.trim().length > 0, `${where} is empty`);
    }
  }
});

test('placeholders sit exactly where they are filled, once each', () => {
  const expected = {
    updateAvailable: ['{v}'],
    updateDownloading: ['{p}'],
    dndLeft: ['{m}'],
    'dayblock.timesOther': ['{n}'],
    'dayblock.heads.custom': ['{count}', '{title}'],
  };
  for (const r of REMINDER_KEYS) expected[`dayblock.heads.${r}`] = ['{count}'];
  for (const lang of LANGS) {
    const seen = {};
    for (const [where, text] of allTexts(TR[lang], lang)) {
      const found = text.match(/\{[a-z]+\}/gi) || [];
      if (found.length) seen[where.slice(lang.length + 1)] = found.sort();
    }
    const want = Object.fromEntries(Object.entries(expected).map(([k, v]) => [k, [...v].sort()]));
    assert.deepEqual(seen, want, `placeholders in ${lang}`);
  }
});

test('texts that the pages and popups rely on read exactly', () => {
  const cases = [
    ['giveMeA', 'give me a', 'give me a', 'give me a'],
    ['wempo', 'WEMPO', 'WEMPO', 'WEMPO'],
    ['popupSnooze', 'snooze', 'snooze', 'posponer'],
    ['popupSkipTitle', 'Sluiten (niet gedaan)', 'Close (not done)', 'Cerrar (no hecho)'],
    ['popupSkipOnceTitle', 'Niet meer relevant', 'No longer relevant', 'Ya no relevante'],
    ['updateDownloading', 'Downloaden\u2026 {p}%', 'Downloading\u2026 {p}%', 'Descargando\u2026 {p}%'],
    ['everyDayClickOnce', 'Elke dag \u2014 klik voor eenmalig', 'Every day \u2014 click for one-time', 'Cada día \u2014 clic para una vez'],
    ['updateLatest', 'Je hebt de nieuwste versie', 'You\u2019re on the latest version', 'Tienes la última versión'],
    ['tourFlow4', 'Melding', 'Wempo', 'Aviso'],
    ['pos.bottom-left', 'Linksonder', 'Bottom left', 'Abajo izquierda'],
    ['ownReminderDefault', 'Je eigen herinnering.', 'Your own reminder.', 'Tu propio recordatorio.'],
  ];
  for (const [key, ...texts] of cases) {
    LANGS.forEach((lang, i) => assert.equal(TR[lang][key], texts[i], `${lang}.${key}`));
  }
  const heads = {
    nl: 'Je deed vandaag al {count} "{title}".',
    en: 'You did "{title}" {count} today.',
    es: 'Hoy ya hiciste "{title}" {count}.',
  };
  for (const lang of LANGS) assert.equal(TR[lang].dayblock.heads.custom, heads[lang]);
  // The info card splits the steps at "|" and each step at " — ".
  for (const lang of LANGS) {
    const steps = TR[lang]['remhow.ogen'].split('|');
    assert.equal(steps.length, 3, lang);
    for (const s of steps) assert.equal(s.split(' \u2014 ').length, 2, `${lang}: ${s}`);
  }
  assert.deepEqual({ ...run('LANG_NAMES') }, { nl: 'Nederlands', en: 'English', es: 'Español' });
  assert.deepEqual({ ...run('LOCALE') }, { nl: 'nl-NL', en: 'en-GB', es: 'es-ES' });
});

test('the language at load comes from storage: English or Spanish only for their exact codes', () => {
  const cases = [
    [undefined, 'nl'],
    ['nl', 'nl'],
    ['en', 'en'],
    ['es', 'es'],
    ['fr', 'nl'],
    ['EN', 'nl'],
    [' en', 'nl'],
    ['en-GB', 'nl'],
    ['', 'nl'],
  ];
  for (const [stored, lang] of cases) {
    const page = loadI18n(stored === undefined ? {} : { wempo_lang: stored });
    assert.equal(page.run('getLang()'), lang, `stored ${JSON.stringify(stored)}`);
    assert.equal(page.run('currentLang'), lang);
  }
  assert.equal(loadI18n('unavailable').run('getLang()'), 'nl', 'storage that cannot be read');
});

test('setLang takes only the three codes and stores each one it takes', () => {
  const page = loadI18n({ wempo_lang: 'en' });
  const steps = [
    ['es', 'es', 'es'],
    ['fr', 'es', 'es'],
    ['', 'es', 'es'],
    ['ES', 'es', 'es'],
    ['nl', 'nl', 'nl'],
    ['en', 'en', 'en'],
  ];
  for (const [code, lang, stored] of steps) {
    page.run(`setLang(${JSON.stringify(code)})`);
    assert.equal(page.run('getLang()'), lang, `after setLang(${code})`);
    assert.equal(page.storage.get('wempo_lang'), stored, `stored after setLang(${code})`);
  }
  // The current code is written again, so a cleared storage gets it back.
  page.storage.delete('wempo_lang');
  page.run('setLang("en")');
  assert.equal(page.storage.get('wempo_lang'), 'en');
  page.run('setLang(undefined)');
  assert.equal(page.storage.get('wempo_lang'), 'en');

  const noStorage = loadI18n('unavailable');
  noStorage.run('setLang("es")');
  assert.equal(noStorage.run('t("popupSnooze")'), 'posponer', 'the language changes without storage');
});

test('t falls back to Dutch, then to the key itself', () => {
  const page = loadI18n({ wempo_lang: 'es' });
  page.run('TRANSLATIONS.nl.onlyDutch = "alleen Nederlands"; TRANSLATIONS.es.onlySpanish = "solo español";');
  const cases = [
    ['popupSnooze', 'posponer'],
    ['onlyDutch', 'alleen Nederlands'],
    ['onlySpanish', 'solo español'],
    ['noSuchKey', 'noSuchKey'],
    ['remhow.water', 'remhow.water'],
    ['remhow.nek', 'remhow.nek'],
    ['constructor', 'constructor'],
    ['__proto__', '__proto__'],
    ['hasOwnProperty', 'hasOwnProperty'],
  ];
  for (const [key, want] of cases) assert.equal(page.run(`t(${JSON.stringify(key)})`), want, key);
  page.run('setLang("en")');
  assert.equal(page.run('t("onlySpanish")'), 'onlySpanish', 'another language is never asked');
  assert.equal(page.run('t("onlyDutch")'), 'alleen Nederlands');
  assert.equal(page.run('t("remhow.ogen")'), TR.en['remhow.ogen']);
});

test('a text that names the system is the Linux one only when the bridge names Linux', () => {
  const LABELS = {
    linux: { nl: 'Automatisch starten bij inloggen', en: 'Start at login', es: 'Iniciar al iniciar sesión' },
    windows: { nl: 'Autostart met Windows', en: 'Start with Windows', es: 'Iniciar con Windows' },
  };
  // [what the page's bridge is, whose texts it reads]
  const cases = [
    ['({ platform: "linux" })', 'linux'],
    ['({ platform: "windows" })', 'windows'],
    ['({ platform: "Linux" })', 'windows'],
    ['({ platform: "darwin" })', 'windows'],
    ['({})', 'windows'],
    ['undefined', 'windows'],
  ];
  for (const [bridge, system] of cases) {
    const page = loadI18n();
    page.run(`window.__WEMPO__ = ${bridge};`);
    for (const lang of LANGS) {
      page.run(`setLang("${lang}")`);
      assert.equal(page.run('t("autostart")'), LABELS[system][lang], `${bridge} ${lang}`);
      assert.equal(page.run('t("behavior")'), TR[lang].behavior, 'a text for every system stays as it is');
    }
  }
  // A language without its own entry falls back to the Dutch text of the same system.
  const page = loadI18n({ wempo_lang: 'en' });
  page.run('window.__WEMPO__ = { platform: "linux" }; delete TRANSLATIONS.en.autostart;');
  assert.equal(page.run('t("autostart")'), LABELS.linux.nl);
});

test('quotes and day texts follow the language, Dutch when it has none', () => {
  const page = loadI18n();
  for (const lang of LANGS) {
    page.run(`setLang("${lang}")`);
    assert.deepEqual([...page.run('quotes()')], [...TR[lang].quotes], `quotes in ${lang}`);
    assert.equal(page.run('dayblockTexts().timesOther'), TR[lang].dayblock.timesOther, `day texts in ${lang}`);
  }
  page.run('delete TRANSLATIONS.en.quotes; delete TRANSLATIONS.en.dayblock; setLang("en")');
  assert.deepEqual([...page.run('quotes()')], [...TR.nl.quotes]);
  assert.equal(page.run('dayblockTexts().timesOne'), '1 keer');
  assert.equal(page.run('timesLabel(3)'), '3 keer');
});

test('timesLabel uses the one-text for exactly 1 and puts the count in otherwise', () => {
  const cases = [
    ['en', 1, 'once'],
    ['en', 7, '7 times'],
    ['en', 0, '0 times'],
    ['en', 21, '21 times'],
    ['nl', 1, '1 keer'],
    ['nl', 2, '2 keer'],
    ['es', 1, '1 vez'],
    ['es', 12, '12 veces'],
    ['es', 0, '0 veces'],
  ];
  const page = loadI18n();
  for (const [lang, n, want] of cases) {
    page.run(`setLang("${lang}")`);
    assert.equal(page.run(`timesLabel(${n})`), want, `${lang} ${n}`);
  }
  // A filled-in percentage is plain text after the word, as the update prompt shows it.
  page.run('setLang("nl")');
  assert.equal(page.run('t("updateDownloading").replace("{p}", String(0))'), 'Downloaden\u2026 0%');
});
