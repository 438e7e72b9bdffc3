'use strict';
// Screenshots of the settings view and the progress view from the real program, with a week of
// statistics, in light and dark and in the three languages: PNG files in build/screenshots/
// for a person to look at.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startWempo } = require('./lib/harness');
const { screenshot } = require('./lib/screenshot');

function localDay(back) {
  const now = new Date();
  const d = new Date(now.getFullYear(), now.getMonth(), now.getDate() - back, 12);
  const pad = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

// A week of use: most today, a quiet day, one day off.
function weekOfStatistics() {
  const done = [
    { water: 5, ogen: 7, houding: 2, lopen: 3, custom_tea_break: 1 },
    { water: 6, ogen: 4, lopen: 2 },
    { water: 3, ogen: 3, houding: 1, adem: 2 },
    {},
    { water: 1, ogen: 2 },
    { water: 4, ogen: 5, houding: 3, lopen: 2, adem: 1 },
    { water: 2, nek: 1 },
  ];
  const days = {};
  done.forEach((d, back) => {
    days[localDay(back)] = { done: d, snoozed: { water: 1 }, skipped: { ogen: 1 } };
  });
  return JSON.stringify({ today: localDay(0), days }, null, 2);
}

const SETTINGS = JSON.stringify({
  reminder_enabled: { water: true, ogen: true, houding: true, lopen: true, adem: false, custom_tea_break: true },
  reminder_intervals: { water: 1800, ogen: 1200, houding: 2700, lopen: 3600, custom_tea_break: 2700 },
  custom_reminders: [{ key: 'custom_tea_break', title: 'Tea break', subtitle: 'Kettle on', interval: 2700, enabled: true }],
  popup_duration: 8,
  popup_position: 'bottom-right',
  popup_size: 'large',
  sound_enabled: true,
  sound_volume: 0.5,
  idle_pause: true,
  idle_minutes: 10,
  fullscreen_pause: false,
  snooze_duration: 5,
  dark_mode: false,
  language: 'nl',
}, null, 2);

test('screenshots: settings and progress views, light and dark, in Dutch, English and Spanish', { timeout: 240000 }, async () => {
  const app = await startWempo({ files: { 'settings.json': SETTINGS, 'tracking.json': weekOfStatistics() } });
  try {
    await app.evaluate('main', "localStorage.setItem('wempo_onboarded', '1'); localStorage.setItem('wempo_lang', 'nl'); location.reload(); true");
    await app.waitFor(() => app.evaluate('main', `document.readyState === 'complete' && typeof applyLanguage === 'function' &&
      document.querySelector('#pool-grid .sticker[data-key="custom_tea_break"]') !== null`), { what: 'the page with the stored settings' });
    const files = [];
    for (const lang of ['nl', 'en', 'es']) {
      for (const theme of ['light', 'dark']) {
        await app.evaluate('main', `(async () => {
          while (getLang() !== ${JSON.stringify(lang)}) await stepLanguage();
          const dark = ${theme === 'dark'};
          const sw = document.getElementById('setting-darkmode');
          if (sw.classList.contains('on') !== dark) sw.click();
          return true; })()`);
        await app.waitFor(() => app.evaluate('main', `document.body.classList.contains('dark') === ${theme === 'dark'}`),
                          { what: `the ${theme} theme` });
        await app.evaluate('main', "document.getElementById('nav-settings').click(); document.getElementById('settings-view').scrollTop = 0; true");
        files.push(await screenshot(app, `settings-${lang}-${theme}`));
        await app.evaluate('main', "{ const v = document.getElementById('settings-view'); v.scrollTop = v.scrollHeight; } true");
        files.push(await screenshot(app, `settings-${lang}-${theme}-end`));
        await app.evaluate('main', 'showProgress().then(() => { setDetailsOpen(true); return true; })');
        files.push(await screenshot(app, `progress-${lang}-${theme}`, { settle: 600 }));
        const week = await app.evaluate('main', "[...document.querySelectorAll('#week-stats-list .week-total b')].map((b) => b.textContent)");
        assert.deepEqual(week, ['18', '12', '9', '0', '3', '15', '3'], `${lang} ${theme}`);
        await app.evaluate('main', "{ const v = document.getElementById('progress-view'); v.scrollTop = v.scrollHeight; } true");
        files.push(await screenshot(app, `progress-${lang}-${theme}-end`));
        if (lang === 'en') {
          // The custom form, open with a title typed and the interval stepped once.
          await app.evaluate('main', `(() => {
            openCustomForm();
            const title = document.getElementById('custom-title');
            title.value = 'Put the phone away';
            title.dispatchEvent(new Event('input'));
            document.getElementById('custom-interval').click();
            return true; })()`);
          files.push(await screenshot(app, `custom-form-${lang}-${theme}`, { settle: 700 }));
          await app.evaluate('main', 'closeCustomForm(); true');
          // The keyboard's focus ring: a Tab key, then the focus on a chip and on a sticker.
          const client = await app.cdp('main');
          for (const type of ['keyDown', 'keyUp']) {
            await client.Input.dispatchKeyEvent({ type, key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 });
          }
          for (const [name, sel] of [['chip', '#setting-position'], ['sticker', '#pool-grid [data-key="ogen"] .sticker-name']]) {
            await app.evaluate('main', `showCenter('settings'); document.getElementById('settings-view').scrollTop = 0;
              document.querySelector(${JSON.stringify(sel)}).focus(); true`);
            assert.equal(await app.evaluate('main', `document.activeElement === document.querySelector(${JSON.stringify(sel)}) &&
              document.activeElement.matches(":focus-visible")`), true, name);
            files.push(await screenshot(app, `focus-${name}-${lang}-${theme}`, { settle: 300 }));
          }
          await app.evaluate('main', 'document.activeElement.blur(); true');
        }
      }
    }
    assert.equal(files.length, 30);
  } finally {
    await app.stop();
  }
});
