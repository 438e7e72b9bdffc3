// After a refused change of a setting or a reminder the page reads back what the native side
// holds (the stored settings and the start at sign-in) and draws that, whatever it had already
// shown of the change.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { settingsPages, settle, callsOf, clearCalls, drawn, domClick } = require('./lib/settings_helpers');

const env = settingsPages();

const stored = (extra = {}) => JSON.stringify({ reminder_enabled: { water: true, ogen: true }, ...extra });
const cls = (s, id) => s.page.getAttribute('#' + id, 'class');
const isDark = (s) => s.page.evaluate(() => document.body.classList.contains('dark'));

// Each case: what is stored, the command refused, what the user does, and what must show after.
const CASES = [
  {
    what: 'switching a reminder off',
    refuse: 'toggle_reminder',
    act: async (s) => {
      await domClick(s.page, '.r-row[data-key="ogen"] .r-x');
      await s.page.clock.runFor(300);
    },
    check: async (s) => {
      const d = await drawn(s.page);
      assert.deepEqual(d.rows, ['water', 'ogen']);
      assert.equal(await s.page.evaluate(() => document.querySelector('.r-row[data-key="ogen"]').classList.contains('leaving')), false);
    },
  },
  {
    what: 'switching a reminder on',
    refuse: 'toggle_reminder',
    act: (s) => domClick(s.page, '#pool-grid .sticker[data-key="nek"]'),
    check: async (s) => {
      const d = await drawn(s.page);
      assert.deepEqual([d.rows, d.used], [['water', 'ogen'], ['water', 'ogen']]);
      // The sticker takes clicks again: the next one asks the native side once more.
      await s.setReply('toggle_reminder', null);
      await clearCalls(s);
      await domClick(s.page, '#pool-grid .sticker[data-key="nek"]');
      await settle(s.page);
      assert.deepEqual((await callsOf(s, 'toggle_reminder')).map((c) => c.args), [{ name: 'nek', enabled: true }]);
    },
  },
  {
    what: 'the interval chip',
    stored: stored({ reminder_intervals: { water: 600 } }),
    refuse: 'set_interval',
    act: (s) => domClick(s.page, '.r-row[data-key="water"] .r-int'),
    check: async (s) => {
      assert.equal(await s.page.textContent('.r-row[data-key="water"] .r-int'), 'Every 10 min');
      assert.equal(await s.page.evaluate(() => defaultIntervals.water), 600);
    },
  },
  {
    what: 'dark mode on',
    refuse: 'set_dark_mode',
    act: (s) => s.page.click('#setting-darkmode'),
    check: async (s) => {
      assert.equal(await cls(s, 'setting-darkmode'), 's-toggle off');
      assert.equal(await isDark(s), false);
    },
  },
  {
    what: 'dark mode off',
    stored: stored({ dark_mode: true }),
    refuse: 'set_dark_mode',
    act: (s) => s.page.click('#setting-darkmode'),
    check: async (s) => {
      assert.equal(await cls(s, 'setting-darkmode'), 's-toggle on');
      assert.equal(await isDark(s), true);
    },
  },
  {
    what: 'the away switch with its dependent row',
    stored: stored({ idle_pause: true, idle_minutes: 10 }),
    refuse: 'set_idle_pause',
    act: (s) => s.page.click('#setting-idle'),
    check: async (s) => {
      assert.equal(await cls(s, 'setting-idle'), 's-toggle on');
      assert.equal(await s.page.evaluate(() => settingsRowOf(document.getElementById('setting-idle-min')).classList.contains('disabled')), false);
      assert.equal(await s.page.textContent('#setting-idle-min'), '10 min');
    },
  },
  {
    what: 'a stepping chip',
    stored: stored({ popup_duration: 8 }),
    refuse: 'set_popup_duration',
    act: (s) => s.page.click('#setting-duration'),
    check: async (s) => assert.equal(await s.page.textContent('#setting-duration'), '8 sec'),
  },
  {
    what: 'the volume',
    stored: stored({ sound_enabled: true, sound_volume: 1.0 }),
    refuse: 'set_sound_volume',
    act: (s) => s.page.click('#setting-volume'),
    check: async (s) => assert.equal(await s.page.textContent('#setting-volume'), 'Loud'),
  },
  {
    what: 'the start at sign-in',
    replies: { get_autostart: true },
    refuse: 'set_autostart',
    act: (s) => s.page.click('#setting-autostart'),
    check: async (s) => assert.equal(await cls(s, 'setting-autostart'), 's-toggle on'),
  },
  {
    what: 'an update of a reminder removed meanwhile',
    stored: stored({ custom_reminders: [{ key: 'custom_tea', title: 'Tea', subtitle: '', interval: 600, enabled: true }] }),
    refuse: 'update_custom_reminder',
    act: async (s) => {
      await s.page.evaluate(() => openCustomForm('custom_tea'));
      await s.page.fill('#custom-title', 'Green tea');
      // The native side no longer holds it.
      await s.setReply('get_saved_settings', stored());
      await s.page.evaluate(() => saveCustomReminder());
    },
    check: async (s) => {
      assert.deepEqual((await drawn(s.page)).stickers.filter((k) => k.startsWith('custom_')), []);
      assert.deepEqual(await s.page.evaluate(() => [customFormIsOpen(), editingKey]), [false, null]);
    },
  },
];

test('after each kind of refused change the page draws what the native side holds', async () => {
  for (const c of CASES) {
    const s = await env.open({ replies: { get_saved_settings: c.stored || stored(), ...(c.replies || {}) } });
    try {
      await s.page.click('#nav-settings');
      await s.setReply(c.refuse, { reject: 'refused' });
      await clearCalls(s);
      await c.act(s);
      await settle(s.page);
      const names = (await s.calls()).map((x) => x.name);
      assert.ok(names.includes(c.refuse), c.what);
      const at = names.indexOf(c.refuse);
      assert.ok(names.indexOf('get_saved_settings', at) > at && names.indexOf('get_autostart', at) > at, `${c.what}: ${names}`);
      await c.check(s);
      assert.deepEqual(s.errors, [], c.what);
    } catch (e) {
      e.message = `${c.what}: ${e.message}`;
      throw e;
    } finally {
      await s.close();
    }
  }
});

// Holds the replies of `name`: each call waits in window.__held[name] until the test settles it
// with a value of its own ('answer'), the bridge's reply ('go') or a refusal ('refuse'). Setting
// window.__held[name] to null lets later calls through.
async function holdReplies(s, name) {
  await s.page.evaluate((held) => {
    const real = window.__WEMPO__.invoke_command;
    window.__held = window.__held || {};
    window.__held[held] = [];
    window.__WEMPO__.invoke_command = (n, args) => {
      if (n !== held || window.__held[held] === null) return real(n, args);
      return new Promise((resolve, reject) => {
        window.__held[held].push({ go: () => resolve(real(n, args)), answer: resolve, refuse: () => reject('refused') });
      });
    };
  }, name);
}
const heldCount = (s, name) => s.page.evaluate((n) => window.__held[n].length, name);
const settleHeld = (s, name, i, how, value) =>
  s.page.evaluate(([n, k, h, v]) => window.__held[n][k][h](v), [name, i, how, value]);

test('two quick clicks on the start at sign-in, the first refused: the switch ends as the native side has it', async () => {
  const s = await env.open({ replies: { get_saved_settings: stored(), get_autostart: false } });
  try {
    await s.page.click('#nav-settings');
    await holdReplies(s, 'set_autostart');
    await s.page.click('#setting-autostart'); // on, held
    await s.page.click('#setting-autostart'); // off again, held
    assert.equal(await heldCount(s, 'set_autostart'), 2);
    await settleHeld(s, 'set_autostart', 1, 'go');
    await settleHeld(s, 'set_autostart', 0, 'refuse');
    await settle(s.page);
    assert.equal(await cls(s, 'setting-autostart'), 's-toggle off');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('a read-back that crossed a later change is asked again, so it never draws over that change', async () => {
  const s = await env.open({ replies: { get_saved_settings: stored() } });
  try {
    await s.page.click('#nav-settings');
    await s.setReply('set_dark_mode', { reject: 'refused' });
    await holdReplies(s, 'get_saved_settings');
    await s.page.click('#setting-darkmode');
    await settle(s.page);
    assert.equal(await heldCount(s, 'get_saved_settings'), 1);
    // Meanwhile the sound is switched on and stored; the held read was answered before that.
    await s.page.click('#setting-sound');
    await s.setReply('get_saved_settings', stored({ sound_enabled: true }));
    await s.page.evaluate(() => {
      const first = window.__held.get_saved_settings[0];
      window.__held.get_saved_settings = null;
      first.answer(JSON.stringify({ reminder_enabled: { water: true, ogen: true } }));
    });
    await settle(s.page);
    // The stale read is not drawn (the sound stays on), and the read asked again is (dark off).
    assert.equal(await cls(s, 'setting-sound'), 's-toggle on');
    assert.equal(await cls(s, 'setting-darkmode'), 's-toggle off');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});
