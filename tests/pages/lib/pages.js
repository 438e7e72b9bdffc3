// One headless Chromium per test file, a fresh context (own local storage) per case.
const { chromium } = require('playwright-core');
const { startServer } = require('./server');
const { installFakeBridge } = require('./fake_bridge');

const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

// Logical window sizes of the popup by size name.
const POPUP_SIZES = {
  small: { width: 290, height: 90 },
  medium: { width: 336, height: 106 },
  large: { width: 400, height: 128 },
};

async function startPages() {
  const server = await startServer();
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
  const contexts = new Set();

  // Opens a page of src/ with the fake bridge. `clock: true` installs a controllable clock,
  // held still, before any page script runs; `storage` seeds local storage before the page loads.
  // `viewport` overrides the popup size; `scale` is the device pixel ratio; `bridge` replaces the
  // default fake bridge by another init script (a function and its argument).
  async function open(file, { size = 'medium', viewport = null, scale = 1, clock = false, storage = {}, bridge = null } = {}) {
    const context = await browser.newContext({ viewport: viewport || POPUP_SIZES[size] || POPUP_SIZES.medium,
      deviceScaleFactor: scale });
    contexts.add(context);
    if (clock) {
      // Set on the context before it has a page, so it is held still before the page's first
      // script reads it, however long anything takes: from here on it moves only by runFor.
      await context.clock.install({ time: 0 });
      await context.clock.pauseAt(1000);
    }
    const page = await context.newPage();
    const errors = [];
    const consoleMessages = [];
    page.on('pageerror', (err) => errors.push(String(err)));
    page.on('console', (msg) => consoleMessages.push({ type: msg.type(), text: msg.text() }));
    if (bridge) await page.addInitScript(bridge.script, bridge.arg);
    else await page.addInitScript(installFakeBridge);
    await page.addInitScript((entries) => {
      try {
        if (sessionStorage.getItem('__seeded')) return;
        sessionStorage.setItem('__seeded', '1');
        for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
      } catch {
        // A page without storage (the blank start page) gets no seed.
      }
    }, storage);
    await page.goto(server.baseUrl + file);
    // The timers the load sets for its first second run.
    if (clock) await page.clock.runFor(1000);
    return {
      page,
      errors,
      consoleMessages,
      calls: () => page.evaluate(() => window.__bridgeCalls),
      cspViolations: () => page.evaluate(() => window.__cspViolations),
      close: async () => {
        contexts.delete(context);
        await context.close();
      },
    };
  }

  return {
    open,
    baseUrl: server.baseUrl,
    async stop() {
      for (const c of contexts) await c.close().catch(() => {});
      await browser.close().catch(() => {});
      await server.close();
    },
  };
}

// "#7C7468" -> "rgb(124, 116, 104)", the form computed styles report.
function rgb(hex) {
  const n = parseInt(hex.slice(1), 16);
  return `rgb(${(n >> 16) & 255}, ${(n >> 8) & 255}, ${n & 255})`;
}

module.exports = { startPages, rgb, POPUP_SIZES };
