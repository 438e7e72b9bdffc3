// The update prompt: the version line, the silent automatic checks, the manual check with its
// status line, the bar and its dismissal, the download percentage, failures and retry.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { settingsPages, settle, callsOf, clearCalls, domClick, setVisibility } = require('./lib/settings_helpers');

const HOUR = 3600 * 1000;
const OFFER = { version: '1.2.0', notes: 'Fixes', date: '2026-12-01T00:00:00Z' };

const env = settingsPages();
const open = (opts = {}) => env.open(opts);

// What the user sees of the update prompt.
function prompt(page) {
  return page.evaluate(() => ({
    version: document.querySelector('.sv-version').textContent.replace(/\s+/g, ' ').trim(),
    label: document.getElementById('app-version').textContent,
    status: document.getElementById('update-status').textContent,
    checkDisabled: document.getElementById('check-update').disabled,
    shown: document.getElementById('update-bar').classList.contains('show'),
    text: document.getElementById('update-text').textContent,
    button: document.getElementById('update-btn').textContent,
    buttonDisabled: document.getElementById('update-btn').disabled,
  }));
}

const checks = async (s) => (await callsOf(s, 'updater:check')).length;

// Moves the frozen clock to an absolute page time (ms since the clock was installed).
async function runTo(page, at) {
  const now = await page.evaluate(() => Date.now());
  if (at > now) await page.clock.runFor(at - now);
  await settle(page);
}

async function manualCheck(s) {
  await domClick(s.page, '#check-update');
  await settle(s.page);
}

// Sends the download reports the native side would, in order.
async function report(page, events) {
  await page.evaluate((list) => {
    for (const e of list) window.__updaterProgress(e);
  }, events);
}
// Makes downloads wait until the test ends them with window.__endDownload(ok).
async function holdDownloads(page) {
  await page.evaluate(() => {
    const original = window.__WEMPO__.updater_download_and_install;
    window.__WEMPO__.updater_download_and_install = (offer, onEvent) => new Promise((resolve, reject) => {
      original(offer, onEvent);
      window.__endDownload = (ok) => (ok ? resolve(null) : reject('download failed'));
    });
  });
}

const started = (contentLength) => ({ event: 'Started', data: contentLength === undefined ? {} : { contentLength } });
const chunk = (chunkLength) => ({ event: 'Progress', data: { chunkLength } });
const FINISHED = { event: 'Finished' };

test('the version line shows the version from the shell, or a dash when it does not answer', async () => {
  for (const [reply, line, label] of [
    ['1.0.0', 'Version 1.0.0 · Check for updates', '1.0.0'],
    [{ reject: 'no version' }, 'Version – · Check for updates', '–'],
  ]) {
    const s = await open({ replies: { 'app:version': reply } });
    try {
      const p = await prompt(s.page);
      assert.equal(p.version, line);
      assert.equal(p.label, label);
      assert.equal(p.status, '');
      assert.equal(p.shown, false);
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  }
});

test('automatic checks run 10 s after start and every 6 hours, also hidden, and are silent', async () => {
  const s = await open({ replies: { 'updater:check': null } });
  try {
    const start = await s.page.evaluate(() => Date.now());
    assert.ok(start < 9000, 'the test begins well before the first check');
    await setVisibility(s.page, 'hidden');
    await runTo(s.page, 9999);
    assert.equal(await checks(s), 0);
    await runTo(s.page, start + 10000);
    assert.equal(await checks(s), 1);
    // No offer and a rejection both leave the page as it was.
    let p = await prompt(s.page);
    assert.equal(p.status, '');
    assert.equal(p.shown, false);
    await s.setReply('updater:check', { reject: 'network unreachable' });
    await s.page.clock.fastForward(6 * HOUR - 15000);
    await settle(s.page);
    assert.equal(await checks(s), 1, 'no check before 6 hours have passed');
    await runTo(s.page, start + 6 * HOUR);
    assert.equal(await checks(s), 2);
    p = await prompt(s.page);
    assert.equal(p.status, '');
    assert.equal(p.shown, false);
    // An offer found by an automatic check shows the bar.
    await s.setReply('updater:check', OFFER);
    await s.page.clock.fastForward(6 * HOUR);
    await settle(s.page);
    assert.equal(await checks(s), 3);
    p = await prompt(s.page);
    assert.equal(p.shown, true);
    assert.equal(p.text, 'New version 1.2.0 available');
    assert.equal(p.button, 'Update');
    assert.equal(p.buttonDisabled, false);
    assert.equal(p.status, '');
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('a manual check disables its link while it runs and shows what it found for 5 s', async () => {
  for (const [reply, status] of [
    [null, 'You’re on the latest version'],
    [{ reject: 'TLS error' }, 'Couldn’t update, please try again later'],
  ]) {
    const s = await open({ clear: true });
    try {
      // A check that has not answered yet: the link is disabled and the line says so.
      await s.page.evaluate(() => {
        const original = window.__WEMPO__.updater_check;
        window.__WEMPO__.updater_check = () => new Promise((resolve, reject) => {
          window.__answerCheck = () => original().then(resolve, reject);
        });
      });
      await s.setReply('updater:check', reply);
      await domClick(s.page, '#check-update');
      await settle(s.page);
      let p = await prompt(s.page);
      assert.equal(p.status, 'Checking for updates…');
      assert.equal(p.checkDisabled, true);
      await s.page.evaluate(() => window.__answerCheck());
      await settle(s.page);
      p = await prompt(s.page);
      assert.equal(p.status, status);
      assert.equal(p.checkDisabled, false);
      assert.equal(p.shown, false);
      await s.page.clock.runFor(4999);
      assert.equal((await prompt(s.page)).status, status);
      await s.page.clock.runFor(1);
      assert.equal((await prompt(s.page)).status, '');
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  }
});

test('an older status timer clears the line only when it still shows that same text', async () => {
  for (const [second, at5000, at7000] of [
    [{ reject: 'offline' }, 'Couldn’t update, please try again later', ''],
    [null, '', ''],
  ]) {
    const s = await open({ replies: { 'updater:check': null } });
    try {
      await manualCheck(s);
      await s.page.clock.runFor(2000);
      await s.setReply('updater:check', second);
      await manualCheck(s);
      await s.page.clock.runFor(3000);
      assert.equal((await prompt(s.page)).status, at5000);
      await s.page.clock.runFor(1999);
      assert.equal((await prompt(s.page)).status, at5000);
      await s.page.clock.runFor(1);
      assert.equal((await prompt(s.page)).status, at7000);
    } finally {
      await s.close();
    }
  }
});

test('a manual check that finds an update shows the bar and keeps the checking text for its 5 s', async () => {
  const s = await open({ replies: { 'updater:check': OFFER } });
  try {
    await manualCheck(s);
    let p = await prompt(s.page);
    assert.equal(p.shown, true);
    assert.equal(p.text, 'New version 1.2.0 available');
    assert.equal(p.status, 'Checking for updates…');
    await s.page.clock.runFor(5000);
    p = await prompt(s.page);
    assert.equal(p.status, '');
    assert.equal(p.shown, true);
  } finally {
    await s.close();
  }
});

test('a dismissed bar stays away for automatic checks and comes back with a manual one', async () => {
  const s = await open({ replies: { 'updater:check': OFFER } });
  try {
    await runTo(s.page, 12000);
    assert.equal((await prompt(s.page)).shown, true);
    assert.equal(await s.page.evaluate(() => document.getElementById('update-close').getAttribute('aria-label')), 'Later');
    await domClick(s.page, '#update-close');
    assert.equal((await prompt(s.page)).shown, false);
    assert.equal(await s.page.evaluate(() => updateDismissed), true);
    // The same or a newer version found 6 hours later: still away, though the offer is kept.
    await s.setReply('updater:check', { ...OFFER, version: '1.3.0' });
    await s.page.clock.fastForward(6 * HOUR);
    await settle(s.page);
    assert.equal(await checks(s), 2);
    assert.equal((await prompt(s.page)).shown, false);
    assert.equal(await s.page.evaluate(() => pendingUpdate.version), '1.3.0');
    // A language change does not bring it back either.
    await s.page.evaluate(() => showUpdateBar());
    assert.equal((await prompt(s.page)).shown, false);
    await manualCheck(s);
    const p = await prompt(s.page);
    assert.equal(p.shown, true);
    assert.equal(p.text, 'New version 1.3.0 available');
    assert.equal(await s.page.evaluate(() => updateDismissed), false);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('the download button counts whole percentages, halves up, capped at 100, then installs', async () => {
  // [reports, button text after them]
  const CASES = [
    [[started(8), chunk(1)], 'Downloading… 13%'],
    [[started(8), chunk(1), chunk(1), chunk(1), chunk(1)], 'Downloading… 50%'],
    [[started(3), chunk(1)], 'Downloading… 33%'],
    [[started(3), chunk(2)], 'Downloading… 67%'],
    [[started(200), chunk(1)], 'Downloading… 1%'],
    [[started(1000), chunk(4)], 'Downloading… 0%'],
    [[started(1000), chunk(995)], 'Downloading… 100%'],
    [[started(10), chunk(8), chunk(8)], 'Downloading… 100%'],
    [[started(), chunk(5000), chunk(5000)], 'Downloading… 0%'],
    [[started(0), chunk(5000)], 'Downloading… 0%'],
    [[started(52428800), chunk(52428800)], 'Downloading… 100%'],
    [[started(), chunk(5000), FINISHED], 'Installing…'],
    [[started(52428800), chunk(52428800), FINISHED], 'Installing…'],
  ];
  const s = await open({ replies: { 'updater:check': OFFER } });
  try {
    await manualCheck(s);
    await holdDownloads(s.page);
    for (const [events, text] of CASES) {
      await domClick(s.page, '#update-btn');
      let p = await prompt(s.page);
      assert.equal(p.button, 'Downloading… 0%');
      assert.equal(p.buttonDisabled, true);
      await report(s.page, events);
      p = await prompt(s.page);
      assert.equal(p.button, text, JSON.stringify(events));
      assert.equal(p.buttonDisabled, true);
      // Each case is one fresh download: a failed run puts the button back for a retry.
      await s.page.evaluate(() => window.__endDownload(false));
      await settle(s.page);
      assert.equal((await prompt(s.page)).button, 'Update');
    }
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('a download installs the offer it started from and relaunches only after it succeeded', async () => {
  const s = await open({ replies: { 'updater:check': OFFER, 'updater:download_and_install': null } });
  try {
    await manualCheck(s);
    await clearCalls(s);
    await domClick(s.page, '#update-btn');
    await settle(s.page);
    assert.deepEqual(await s.calls(), [
      { name: 'updater:download_and_install', args: OFFER },
      { name: 'process:restart', args: null },
    ]);
    // A newer offer found meanwhile rewrites the bar's text; the running download keeps its button.
    await report(s.page, [started(100), chunk(40)]);
    await s.setReply('updater:check', { ...OFFER, version: '1.4.0' });
    await manualCheck(s);
    const p = await prompt(s.page);
    assert.equal(p.text, 'New version 1.4.0 available');
    assert.equal(p.button, 'Downloading… 40%');
    assert.equal(p.buttonDisabled, true);
    await domClick(s.page, '#update-btn');
    assert.equal((await callsOf(s, 'updater:download_and_install')).length, 1);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});

test('a failed download or relaunch shows the failure in the bar, and a click tries again', async () => {
  for (const [download, relaunch, restarts] of [
    [{ reject: 'signature refused' }, null, 0],
    [null, { reject: 'cannot start' }, 1],
  ]) {
    const s = await open({
      replies: { 'updater:check': OFFER, 'updater:download_and_install': download, 'process:restart': relaunch },
    });
    try {
      await manualCheck(s);
      await clearCalls(s);
      await domClick(s.page, '#update-btn');
      await settle(s.page);
      assert.equal((await callsOf(s, 'process:restart')).length, restarts);
      let p = await prompt(s.page);
      assert.equal(p.shown, true);
      assert.equal(p.text, 'Couldn’t update, please try again later');
      assert.equal(p.button, 'Update');
      assert.equal(p.buttonDisabled, false);
      // A late report of the failed run leaves the button alone.
      await report(s.page, [started(10), chunk(5)]);
      assert.equal((await prompt(s.page)).button, 'Update');
      await s.setReply('updater:download_and_install', null);
      await s.setReply('process:restart', null);
      await domClick(s.page, '#update-btn');
      await settle(s.page);
      const tries = await callsOf(s, 'updater:download_and_install');
      assert.deepEqual(tries.map((c) => c.args), [OFFER, OFFER]);
      p = await prompt(s.page);
      assert.equal(p.button, 'Downloading… 0%');
      assert.equal(p.buttonDisabled, true);
      assert.deepEqual(s.errors, []);
    } finally {
      await s.close();
    }
  }
});

test('a language change writes the bar anew from the pending offer', async () => {
  const s = await open({ replies: { 'updater:check': OFFER } });
  try {
    await manualCheck(s);
    await s.page.evaluate(() => { setLang('es'); applyLanguage(); showUpdateBar(); });
    const p = await prompt(s.page);
    assert.equal(p.text, 'Nueva versión 1.2.0 disponible');
    assert.equal(p.button, 'Actualizar');
    assert.match(p.version, /^Versión – · Buscar actualizaciones$/);
  } finally {
    await s.close();
  }
});

test('without an updater in the bridge no check is made and nothing shows', async () => {
  const s = await open({ replies: { 'updater:check': OFFER } });
  try {
    await s.page.evaluate(() => { delete window.__WEMPO__.updater_check; });
    await runTo(s.page, 12000);
    await manualCheck(s);
    assert.equal(await checks(s), 0);
    assert.equal((await prompt(s.page)).shown, false);
    assert.equal((await prompt(s.page)).checkDisabled, false);
    assert.deepEqual(s.errors, []);
  } finally {
    await s.close();
  }
});
