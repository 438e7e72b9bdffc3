'use strict';
// The onboarding tour in the real program: a first start with a fresh HOME shows it by itself;
// walking it to the end stores the flag, so the next start of the program shows no tour.
// Screenshots of four steps (one in the dark look) go to build/screenshots/ on the way.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startWempo, waitFor } = require('./lib/harness');
const { screenshot } = require('./lib/screenshot');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const tourState = (app) => app.evaluate('main', `(() => ({
  open: typeof tourOpen !== 'undefined' && tourOpen,
  hidden: document.getElementById('tour').classList.contains('hidden'),
  step: document.getElementById('tour-step').textContent,
  changing: document.getElementById('tour-card').classList.contains('changing'),
  onboarded: localStorage.getItem('wempo_onboarded'),
}))()`);

// The quit item in whichever language the page reported.
const QUIT = ['Afsluiten', 'Quit', 'Salir'];
async function quitLabel(app) {
  return waitFor(async () => app._watcher.items().length > 0 &&
                   (await app._watcher.labels()).find((l) => QUIT.includes(l)),
                 { timeout: 20000, what: 'the tray menu' });
}

// Whether the page storage files under a HOME hold a text (keys are stored as plain bytes).
function storageHolds(home, text) {
  const dir = path.join(home, '.local', 'share', 'Wempo', 'webview', 'Local Storage', 'leveldb');
  let names;
  try { names = fs.readdirSync(dir); } catch (_) { return false; }
  return names.some((n) => {
    try { return fs.readFileSync(path.join(dir, n)).includes(text); } catch (_) { return false; }
  });
}

// Clicks next and waits until the step is drawn (view changes and scrolls take their time).
async function next(app, want) {
  await app.evaluate('main', "document.getElementById('tour-next').click()");
  await waitFor(async () => {
    const st = await tourState(app);
    return st.step === want && !st.changing;
  }, { timeout: 5000, what: `tour step ${want}` });
  // Hole and card glide 0.38 s to their places.
  await sleep(450);
}

test('a first start shows the tour; finished, the next start shows none', { timeout: 300000 }, async () => {
  const saved = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-tour-home-'));
  try {
    const first = await startWempo({ tray: true });
    try {
      await waitFor(async () => {
        const st = await tourState(first);
        return st.open && !st.hidden && st.step === '1/10';
      }, { timeout: 15000, what: 'the tour at the first start' });
      assert.equal((await tourState(first)).onboarded, null);
      await sleep(450);
      await screenshot(first, 'tour-1-welcome');
      await next(first, '2/10');
      await next(first, '3/10');
      await next(first, '4/10');
      await screenshot(first, 'tour-4-start-button');
      await next(first, '5/10');
      await next(first, '6/10');
      await next(first, '7/10');
      await screenshot(first, 'tour-7-popup-settings');
      await next(first, '8/10');
      await first.evaluate('main', "document.body.classList.add('dark')");
      await next(first, '9/10');
      await screenshot(first, 'tour-9-progress-dark');
      await next(first, '10/10');
      await first.evaluate('main', "document.getElementById('tour-next').click()");
      await waitFor(async () => (await tourState(first)).hidden, { timeout: 5000, what: 'the tour closed' });
      assert.equal((await tourState(first)).onboarded, '1');

      // The web engine writes local storage out at most once a minute and a quit does not make
      // it write what is pending, so quit (the way a user does) once the flag is on disk.
      await waitFor(() => storageHolds(first.home, 'wempo_onboarded'), { timeout: 120000, interval: 500,
                                                                       what: 'the flag on disk' });
      await first._watcher.click(await quitLabel(first));
      const { code } = await Promise.race([first.exited, sleep(15000).then(() => ({ code: 'timeout' }))]);
      assert.equal(code, 0);
      fs.cpSync(first.home, saved, { recursive: true, filter: (src) => path.basename(src) !== 'run' });
    } finally {
      await first.stop();
    }

    const second = await startWempo({
      prepare: (app) => fs.cpSync(saved, app.home, { recursive: true }),
    });
    try {
      // The stored flag came through the restart, and well past the start's 400 ms no tour shows.
      await waitFor(async () => (await tourState(second)).onboarded === '1', { what: 'the stored flag' });
      await sleep(3000);
      const st = await tourState(second);
      assert.equal(st.open, false);
      assert.equal(st.hidden, true);
    } finally {
      await second.stop();
    }
  } finally {
    fs.rmSync(saved, { recursive: true, force: true });
  }
});
