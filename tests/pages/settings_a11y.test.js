// What a screen reader is told: each control's name and state in the current language, read
// from Chromium's own accessibility tree, and axe-core on every view, the open forms and cards,
// and the card window. Colour contrast is the palette's known point: reported, not failed.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { settingsPages, settle } = require('./lib/settings_helpers');
const { axNode, runAxe, tabTo } = require('./lib/keyboard');

const ctx = settingsPages();

const SAVED = JSON.stringify({
  reminder_enabled: { water: true },
  reminder_intervals: { water: 1800 },
  sound_enabled: true,
  schedule_enabled: true,
  schedule_days: [true, false, true, true, true, false, false],
});
const OFFER = { version: '1.2.0', notes: 'Fixes', date: '2026-12-01T00:00:00Z' };

async function open(t, lang) {
  const s = await ctx.open({ storage: { wempo_onboarded: '1', wempo_lang: lang },
    replies: { get_saved_settings: SAVED, 'updater:check': OFFER } });
  t.after(() => s.close());
  return s;
}

// Per language: element, and the role, name and states the tree must give it.
const NAMES = {
  en: [
    ['#nav-home', { role: 'button', name: 'Home', current: 'page' }],
    ['#nav-settings', { role: 'button', name: 'Settings' }],
    ['#nav-progress', { role: 'button', name: 'Progress' }],
    ['#update-btn', { role: 'button', name: 'Update' }],
    ['#pool-grid [data-key="ogen"] .sticker-info', { role: 'button', name: 'Why this helps: 20-20-20 eyes' }],
    ['#pool-grid [data-key="ogen"] .sticker-name', { role: 'button', name: '20-20-20 eyes' }],
    ['#pool-grid [data-key="water"] .sticker-name', { role: 'button', name: 'Drink water', disabled: true }],
    ['#active-list [data-key="water"] .r-int', { role: 'button', name: 'Drink water: Every 30 min' }],
    ['#active-list [data-key="water"] .r-x', { role: 'button', name: 'Remove: Drink water' }],
    ['#setting-duration', { role: 'button', name: 'Popup duration 5 sec' }],
    ['#setting-position', { role: 'button', name: 'Popup position Top right' }],
    ['#setting-volume', { role: 'button', name: 'Sound volume Medium' }],
    ['#setting-idle-min', { role: 'button', name: 'Away after 5 min', disabled: true }],
    ['#setting-language', { role: 'button', name: 'Language English' }],
    ['#setting-sound', { role: 'switch', name: 'Sound', checked: 'true' }],
    ['#setting-idle', { role: 'switch', name: 'Pause when away', checked: 'false' }],
    ['#sched-start-h', { role: 'spinbutton', name: 'From – hour', value: 9 }],
    ['#sched-end-m', { role: 'spinbutton', name: 'To – minute', value: 0 }],
    ['#sched-days [data-day="0"]', { role: 'button', name: 'Mon', pressed: 'true' }],
    ['#sched-days [data-day="1"]', { role: 'button', name: 'Tue', pressed: 'false' }],
    ['#pick-hour', { role: 'spinbutton', name: 'What time? – hour' }],
    ['#custom-interval', { role: 'button', name: 'How often? Every 30 min' }],
    ['#info-close', { role: 'button', name: 'Close' }],
  ],
  nl: [
    ['#nav-home', { role: 'button', name: 'Start', current: 'page' }],
    ['#nav-settings', { role: 'button', name: 'Instellingen' }],
    ['#update-btn', { role: 'button', name: 'Bijwerken' }],
    ['#pool-grid [data-key="ogen"] .sticker-info', { role: 'button', name: 'Waarom dit helpt: 20-20-20 ogen' }],
    ['#setting-duration', { role: 'button', name: 'Popup duur 5 sec' }],
    ['#sched-start-m', { role: 'spinbutton', name: 'Van – minuut', value: 0 }],
    ['#pick-min', { role: 'spinbutton', name: 'Hoe laat? – minuut' }],
  ],
  es: [
    ['#nav-home', { role: 'button', name: 'Inicio', current: 'page' }],
    ['#nav-progress', { role: 'button', name: 'Progreso' }],
    ['#sched-end-h', { role: 'spinbutton', name: /^.+ – hora$/, value: 17 }],
  ],
};

test('every control names itself and its state in the current language', async (t) => {
  for (const [lang, rows] of Object.entries(NAMES)) {
    await t.test(lang, async (t) => {
      const s = await open(t, lang);
      await s.page.clock.runFor(10000);
      await s.page.waitForFunction(() => document.getElementById('update-bar').classList.contains('show'));
      // The forms are opened so that their controls are in the tree; the info card's button is
      // in a hidden overlay, so it is read from its attribute.
      await s.page.evaluate(() => { openTodayForm(); openCustomForm(); });
      for (const [sel, want] of rows) {
        // The sidebar is read on the home view; then the settings view is shown for its rows.
        if (!sel.startsWith('#nav') && !(await s.page.evaluate(() => currentView === 'settings'))) {
          await s.page.evaluate(() => showCenter('settings'));
        }
        if (sel === '#info-close') {
          assert.equal(await s.page.getAttribute(sel, 'aria-label'), want.name);
          continue;
        }
        const got = await axNode(s.page, sel);
        for (const [k, v] of Object.entries(want)) {
          if (v instanceof RegExp) assert.match(String(got[k]), v, `${sel} ${k}`);
          else assert.equal(got[k], v, `${sel} ${k}: ${JSON.stringify(got)}`);
        }
      }
    });
  }
});

test('the sidebar marks the shown view as current, following the keys', async (t) => {
  const s = await open(t, 'en');
  await tabTo(s.page, '#nav-progress');
  await s.page.keyboard.press('Enter');
  await settle(s.page);
  assert.equal((await axNode(s.page, '#nav-progress')).current, 'page');
  assert.equal((await axNode(s.page, '#nav-home')).current, undefined);
});

const contrastSeen = new Map();
after(() => {
  // The palette's contrast, as axe-core measures it: listed, a known point of the design.
  const lines = [...contrastSeen.entries()].map(([where, nodes]) => `${where}: ${nodes.join(', ')}`);
  if (lines.length) console.log('# color-contrast (axe-core)\n# ' + lines.join('\n# '));
});

function keepContrast(where, report) {
  for (const v of report.contrast) {
    contrastSeen.set(where, v.nodes.map((n) => `${n.target} (${(n.summary.match(/contrast of [0-9.]+/) || [''])[0]})`));
  }
}

// Each state of the page axe-core looks at, and how the keys bring it about.
const AXE_STATES = [
  { what: 'home view', keys: async () => {} },
  { what: 'settings view', keys: async (p) => { await tabTo(p, '#nav-settings'); await p.keyboard.press('Enter'); } },
  { what: 'progress view', keys: async (p) => { await tabTo(p, '#nav-progress'); await p.keyboard.press('Enter'); } },
  { what: 'dark settings view', keys: async (p) => {
    await tabTo(p, '#nav-settings');
    await p.keyboard.press('Enter');
    await tabTo(p, '#setting-darkmode');
    await p.keyboard.press('Space');
  } },
  { what: 'custom form open', keys: async (p) => { await tabTo(p, '#add-custom-btn'); await p.keyboard.press('Enter'); } },
  { what: 'Today form open', keys: async (p) => { await tabTo(p, '#today-add-btn'); await p.keyboard.press('Enter'); } },
  { what: 'info card open', keys: async (p) => {
    await tabTo(p, '#pool-grid [data-key="ogen"] .sticker-info');
    await p.keyboard.press('Enter');
  } },
  { what: 'update bar shown', keys: async (p) => {
    await p.clock.runFor(10000);
    await p.waitForFunction(() => document.getElementById('update-bar').classList.contains('show'));
  } },
  { what: 'tour open', keys: async (p) => {
    await tabTo(p, '#nav-settings');
    await p.keyboard.press('Enter');
    await tabTo(p, '#show-onboarding');
    await p.keyboard.press('Enter');
  } },
];

test('axe-core finds nothing critical or serious but colour contrast on any view', async (t) => {
  for (const st of AXE_STATES) {
    await t.test(st.what, async (t) => {
      const s = await open(t, 'en');
      await st.keys(s.page);
      await settle(s.page);
      // axe-core waits on timers of its own: the page's clock runs from here on.
      await s.page.clock.resume();
      const report = await runAxe(s.page);
      keepContrast(st.what, report);
      assert.deepEqual(report.severe, [], JSON.stringify(report.severe, null, 1));
    });
  }
});

test('the card: axe-core finds nothing but colour contrast; it takes no focus, then answers keys', async (t) => {
  const p = await ctx.pages.open('popup.html');
  t.after(() => p.close());
  await p.page.evaluate(() => {
    showPopup({ duration: 5000, subtitle: 'Take a sip', title: 'Drink water', type: 'water' });
    revealPopup();
  });
  await p.page.waitForFunction(() => document.getElementById('popup').classList.contains('in'));
  assert.equal(await p.page.evaluate(() => document.activeElement === document.body), true, 'no focus on appear');
  const report = await runAxe(p.page);
  keepContrast('card', report);
  assert.deepEqual(report.severe, [], JSON.stringify(report.severe, null, 1));
  await p.page.keyboard.press('Tab');
  assert.equal(await p.page.evaluate(() => document.activeElement.id), 'snooze-btn');
  await p.page.keyboard.press('Space');
  await p.page.evaluate(() => {
    showPopup({ duration: 5000, subtitle: 'Sit up', title: 'Posture', type: 'houding' });
    revealPopup();
  });
  await p.page.keyboard.press('Tab');
  assert.equal(await p.page.evaluate(() => document.activeElement.id), 'skip-btn');
  await p.page.keyboard.press('Enter');
  assert.deepEqual((await p.calls()).map((c) => c.name), ['snooze_popup', 'skip_popup']);
});
