// What a screen reader is told: each control's name and state in the current language, read
// from Chromium's own accessibility tree, and axe-core on every view, the open forms and cards,
// and the card window. Colour contrast is the palette's known point: reported, not failed.
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { settingsPages, settle } = require('./lib/settings_helpers');
const { axNode, runAxe, tabTo, reach } = require('./lib/keyboard');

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

// Per language: element, and the role, name and states the tree must give it. On and off
// controls are check boxes (the role the desktop's accessibility bridge passes on with its
// state), chips of whole numbers spin buttons, and no name holds an icon's glyph.
const NAMES = {
  en: [
    ['#nav-home', { role: 'button', name: 'Home', current: 'page' }],
    ['#nav-settings', { role: 'button', name: 'Settings' }],
    ['#nav-progress', { role: 'button', name: 'Progress' }],
    ['#start-btn', { role: 'button', name: 'WEMPO', description: 'Not active' }],
    ['#update-btn', { role: 'button', name: 'Update' }],
    ['#pool-grid [data-key="ogen"] .sticker-info', { role: 'button', name: 'Why this helps: 20-20-20 eyes' }],
    ['#pool-grid [data-key="ogen"] .sticker-name', { role: 'checkbox', name: '20-20-20 eyes', checked: 'false' }],
    ['#pool-grid [data-key="water"] .sticker-name', { role: 'checkbox', name: 'Drink water', checked: 'true', disabled: undefined }],
    ['#pool-grid', { role: 'group', name: 'Available' }],
    ['#add-custom-btn', { role: 'button', name: 'Custom: add a reminder of your own' }],
    ['#custom-title', { role: 'textbox', name: 'What should we remind you of?' }],
    ['#custom-sub', { role: 'textbox', name: 'Extra line (optional)' }],
    ['#active-list [data-key="water"] .r-int', { role: 'button', name: 'Drink water: Every 30 min' }],
    ['#active-list [data-key="water"] .r-x', { role: 'button', name: 'Remove: Drink water' }],
    ['#active-list', { role: 'group', name: 'Active reminders' }],
    ['#today-list [data-preset="lunch"] .tc-add', { role: 'button', name: 'Add: Lunch' }],
    ['#today-list [data-preset="lunch"] .tc-dismiss', { role: 'button', name: 'Remove suggestion: Lunch' }],
    ['#today-add-btn', { role: 'button', name: 'Custom: add an item for today' }],
    ['#today-text', { role: 'textbox', name: 'What do you need to remember?' }],
    ['#today-form .time-picker', { role: 'group', name: 'What time?' }],
    ['#pick-hour', { role: 'spinbutton', name: 'What time? – hour' }],
    ['#dnd-chips [data-min="30"]', { role: 'button', name: 'Do not disturb for 30 min' }],
    ['#dnd-chips [data-min="120"]', { role: 'button', name: 'Do not disturb for 2 hr' }],
    ['.pool-label', { role: 'heading', name: 'Available', level: 2 }],
    ['#right-panel .r-label', { role: 'heading', name: 'Active reminders', level: 2 }],
    ['#setting-duration', { role: 'spinbutton', name: 'Popup duration, sec', value: 5, valuemin: 3, valuemax: 10 }],
    ['#setting-snooze', { role: 'spinbutton', name: 'Snooze duration, min', value: 5 }],
    ['#setting-idle-min', { role: 'spinbutton', name: 'Away after, min', disabled: true }],
    ['#setting-position', { role: 'button', name: 'Popup position Top right' }],
    ['#setting-volume', { role: 'button', name: 'Sound volume Medium' }],
    ['#setting-language', { role: 'button', name: 'Language English' }],
    ['#setting-sound', { role: 'checkbox', name: 'Sound', checked: 'true' }],
    ['#setting-idle', { role: 'checkbox', name: 'Pause when away', checked: 'false' }],
    ['#sched-start-h', { role: 'spinbutton', name: 'From – hour', value: 9 }],
    ['#sched-end-m', { role: 'spinbutton', name: 'To – minute', value: 0 }],
    ['#sched-days [data-day="0"]', { role: 'checkbox', name: 'Mon', checked: 'true' }],
    ['#sched-days [data-day="1"]', { role: 'checkbox', name: 'Tue', checked: 'false' }],
    ['#sec-popup .sv-label', { role: 'heading', name: 'Popup', level: 2 }],
    ['#custom-interval', { role: 'button', name: 'How often? Every 30 min' }],
    ['#info-close', { role: 'button', name: 'Close' }],
  ],
  nl: [
    ['#nav-home', { role: 'button', name: 'Start', current: 'page' }],
    ['#nav-settings', { role: 'button', name: 'Instellingen' }],
    ['#update-btn', { role: 'button', name: 'Bijwerken' }],
    ['#pool-grid [data-key="ogen"] .sticker-info', { role: 'button', name: 'Waarom dit helpt: 20-20-20 ogen' }],
    ['#dnd-chips [data-min="60"]', { role: 'button', name: 'Niet storen voor 1 uur' }],
    ['#today-list [data-preset="home"] .tc-add', { role: 'button', name: 'Toevoegen: Naar huis' }],
    ['#setting-duration', { role: 'spinbutton', name: 'Popup duur, sec' }],
    ['#sched-start-m', { role: 'spinbutton', name: 'Van – minuut', value: 0 }],
    ['#pick-min', { role: 'spinbutton', name: 'Hoe laat? – minuut' }],
  ],
  es: [
    ['#nav-home', { role: 'button', name: 'Inicio', current: 'page' }],
    ['#nav-progress', { role: 'button', name: 'Progreso' }],
    ['#sched-end-h', { role: 'spinbutton', name: /^.+ – hora$/, value: 17 }],
    ['#setting-snooze', { role: 'spinbutton', name: /^.+, min$/ }],
  ],
};

// No name in the tree holds a character of the icon font (Unicode's private use area).
test('no name or description holds an icon glyph, and the icons are out of the tree', async (t) => {
  const s = await open(t, 'en');
  await s.page.evaluate(() => { openTodayForm(); openCustomForm(); });
  const cdp = await s.page.context().newCDPSession(s.page);
  for (const view of ['home', 'settings', 'progress']) {
    await s.page.evaluate((v) => (v === 'progress' ? showProgress() : showCenter(v)), view);
    await settle(s.page);
    const { nodes } = await cdp.send('Accessibility.getFullAXTree');
    const glyphs = nodes.filter((n) => !n.ignored).flatMap((n) => [n.name, n.description]).filter(Boolean)
      .map((v) => String(v.value)).filter((v) => /[\uE000-\uF8FF]/.test(v));
    assert.deepEqual(glyphs, [], `${view}: names with glyphs`);
  }
  await cdp.detach();
  assert.equal(await s.page.evaluate(() => [...document.querySelectorAll('i.ti')]
    .filter((i) => i.getAttribute('aria-hidden') !== 'true').length), 0, 'icons left in the tree');
});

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
        // The sidebar and the start button are read on the home view; then the settings view is
        // shown for its rows.
        const home = sel.startsWith('#nav') || sel === '#start-btn';
        if (!home && !(await s.page.evaluate(() => currentView === 'settings'))) {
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
    await reach(p, '#pool-grid', '#pool-grid [data-key="ogen"] .sticker-info');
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
