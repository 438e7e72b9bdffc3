'use strict';
// Soak check (not in CI): with the settings window hidden for 10 minutes, a
// 30-s timer in its page must keep firing every 30 s. Prints every gap.
const { startWempo } = require('../tests/e2e/lib/harness');

(async () => {
  const minutes = Number(process.env.WEMPO_SOAK_MINUTES || 10);
  const app = await startWempo({ wm: true });
  try {
    await app.waitFor(async () => (await app.windowGeometry('main')).mapped, { what: 'main shown' });
    await app.closeWindow('main');
    await app.waitFor(async () => !(await app.windowGeometry('main')).mapped, { what: 'main hidden' });
    await app.evaluate('main', `window.__soak = [Date.now()];
      setInterval(() => window.__soak.push(Date.now()), 30000); true`);
    await new Promise((r) => setTimeout(r, minutes * 60000 + 1000));
    const ticks = await app.evaluate('main', 'window.__soak');
    const gaps = ticks.slice(1).map((t, i) => (t - ticks[i]) / 1000);
    console.log(`gaps (s): ${gaps.map((g) => g.toFixed(1)).join(' ')}`);
    const worst = Math.max(...gaps);
    const expected = Math.floor((minutes * 60) / 30);
    console.log(`${gaps.length} of ${expected} expected firings; longest gap ${worst.toFixed(1)} s`);
    console.log(worst <= 31.5 && gaps.length >= expected - 1 ? 'timer kept its period' : 'TIMER WAS THROTTLED');
  } finally {
    await app.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
