// Small helpers for the settings page tests: one browser per file with an opener for an
// onboarded English page, waiting for the page's promise chains, reading the recorded
// commands, spying on page functions, and the page's visibility.
const { before, after } = require('node:test');
const { startPages, openSettings } = require('./settings_page');

const ONBOARDED = { wempo_onboarded: '1', wempo_lang: 'en' };

// The fake bridge answers with resolved promises, so every reply chain finishes within a few
// microtask turns; this waits for them without moving the (possibly frozen) clock.
async function settle(page) {
  await page.evaluate(async () => {
    for (let i = 0; i < 50; i++) await Promise.resolve();
  });
}

// Recorded calls of one command (name and args), in order.
async function callsOf(s, name) {
  return (await s.calls()).filter((c) => c.name === name);
}

// Forgets every call recorded so far.
async function clearCalls(s) {
  await s.page.evaluate(() => { window.__bridgeCalls.length = 0; });
}

// Replaces the global page functions `names` by recorders that keep their arguments in
// window.__spied (an ordered list of [name, ...args]); `throwing` names throw when called.
async function spy(page, names, { throwing = [] } = {}) {
  await page.evaluate(([list, bad]) => {
    window.__spied = window.__spied || [];
    for (const n of list) {
      window[n] = function () {
        window.__spied.push([n, ...Array.from(arguments)]);
        if (bad.includes(n)) throw new Error(`${n} refused the record`);
      };
    }
  }, [names, throwing]);
}

const spied = (page) => page.evaluate(() => window.__spied || []);

// Keys of the active list's rows and of the pool's stickers, as drawn.
async function drawn(page) {
  return page.evaluate(() => ({
    rows: [...document.querySelectorAll('#active-list .r-row')].map((r) => r.dataset.key),
    stickers: [...document.querySelectorAll('#pool-grid .sticker')].map((r) => r.dataset.key),
    used: [...document.querySelectorAll('#pool-grid .sticker.used')].map((r) => r.dataset.key),
    empty: !!document.querySelector('#active-list .r-empty'),
  }));
}

// Clicks an element through the DOM (a click event, whatever its pointer-events style).
const domClick = (page, selector) => page.evaluate((sel) => document.querySelector(sel).click(), selector);

// Makes the page count as hidden or shown and tells it, as a window hidden to the tray does.
async function setVisibility(page, state) {
  await page.evaluate((st) => {
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => st });
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => st === 'hidden' });
    document.dispatchEvent(new Event('visibilitychange'));
  }, state);
}

const savedMessages = (s) => s.consoleMessages.filter((m) => m.text === 'Geen opgeslagen instellingen gevonden');

// One headless Chromium for the test file. `open` shows the page to a user who has seen the
// tour, in English, with a frozen clock, once its start replies are in; `clear` then forgets
// the start's calls.
function settingsPages() {
  const ctx = {};
  before(async () => { ctx.pages = await startPages(); });
  after(async () => { await ctx.pages.stop(); });
  ctx.open = async ({ clear = false, ...opts } = {}) => {
    const s = await openSettings(ctx.pages, { clock: true, storage: ONBOARDED, ...opts });
    await settle(s.page);
    if (clear) await clearCalls(s);
    return s;
  };
  return ctx;
}

module.exports = { settingsPages, ONBOARDED, settle, callsOf, clearCalls, spy, spied, drawn, domClick, setVisibility, savedMessages };
