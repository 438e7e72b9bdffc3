'use strict';
// The updater against a local HTTPS server on loopback: a certificate authority, a server
// certificate and a minisign key pair are made for the run, and the program is built with that
// endpoint, key and authority and installed into a tree of its own, as a user's copy would be.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { startWempo, waitFor } = require('./lib/harness');
const { startUpdateFixture } = require('./lib/update_fixture');

let fx;
let served;
let tree;
let file;
let run;
const sign = (bytes) => fx.sign(bytes);
const manifest = (version, signature) => fx.manifest(version, signature);
const digest = (p) => crypto.createHash('sha256').update(fs.readFileSync(p)).digest('hex');

before(async () => {
  fx = await startUpdateFixture();
  ({ served, tree, file, run } = fx);
  process.env.WEMPO_EXE = path.join(tree, 'bin', 'wempo');
});

after(async () => {
  await fx.stop();
});

// The settings page, onboarded, with the texts it would show.
async function settingsPage(app) {
  await app.evaluate('main', "localStorage.setItem('wempo_onboarded', '1'); location.reload(); true");
  await waitFor(() => app.evaluate('main', "document.readyState === 'complete' && typeof checkForUpdate === 'function'"),
    { what: 'the settings page after its reload' });
  return app.evaluate('main', "({ latest: t('updateLatest'), failed: t('updateFailed') })");
}

const status = (app) => app.evaluate('main', "document.getElementById('update-status').textContent");
const bar = (app) => app.evaluate('main', `({
  shown: document.getElementById('update-bar').classList.contains('show'),
  text: document.getElementById('update-text').textContent,
  button: document.getElementById('update-btn').textContent,
  disabled: document.getElementById('update-btn').disabled })`);

test('no newer release: a manual check says the program is up to date', async () => {
  served.manifest = manifest('1.0.0', sign('same'));
  const app = await startWempo();
  try {
    const texts = await settingsPage(app);
    assert.equal(await app.evaluate('main', "document.getElementById('app-version').textContent"), '1.0.0');
    await app.evaluate('main', "document.getElementById('check-update').click(); true");
    await waitFor(async () => (await status(app)) === texts.latest, { what: 'the up-to-date status' });
    assert.equal((await bar(app)).shown, false);
  } finally {
    await app.stop();
  }
});

test('a tampered archive is refused and the installed program is left as it was', async () => {
  const good = fs.readFileSync(file('ca.pem'));
  served.manifest = manifest('1.1.0', sign(good));
  served.archive = Buffer.concat([good, Buffer.from('x')]);
  const before = digest(path.join(tree, 'bin', 'wempo'));
  const app = await startWempo();
  try {
    const texts = await settingsPage(app);
    await app.evaluate('main', "document.getElementById('check-update').click(); true");
    await waitFor(async () => (await bar(app)).shown, { what: 'the update bar' });
    assert.match((await bar(app)).text, /1\.1\.0/);
    await app.evaluate('main', "document.getElementById('update-btn').click(); true");
    await waitFor(async () => (await bar(app)).text === texts.failed, { what: 'the failure in the bar' });
    const b = await bar(app);
    assert.equal(b.disabled, false);
    // The refusal is the signature's, after a whole download reported in full.
    const direct = await app.evaluate('main', `new Promise((resolve) => {
      const reports = [];
      window.__WEMPO__.updater_download_and_install({ version: '1.1.0' }, (r) => reports.push(r))
        .then(() => resolve({ ok: true, reports }), (e) => resolve({ ok: false, e: String(e), reports }));
    })`);
    assert.equal(direct.ok, false);
    assert.match(direct.e, /signature: does not match the file/);
    assert.deepEqual(direct.reports[0], { event: 'Started', data: { contentLength: served.archive.length } });
    assert.equal(direct.reports.filter((r) => r.event === 'Progress').reduce((n, r) => n + r.data.chunkLength, 0),
      served.archive.length);
    assert.deepEqual(direct.reports[direct.reports.length - 1], { event: 'Finished' });
    assert.equal(await app.evaluate('main', '1 + 1'), 2, 'still running and answering');
    assert.equal(digest(path.join(tree, 'bin', 'wempo')), before);
    assert.deepEqual(fs.readdirSync(path.dirname(tree)), ['wempo'], 'no download or unpacked folder is left');
  } finally {
    await app.stop();
  }
});

// Programs now running from the tree: the relaunched copy is in a session of its own, so it is
// found by its executable's path (unique to this run) and ended by its id.
function treeProcesses() {
  const exe = path.join(tree, 'bin', 'wempo');
  return fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d)).filter((pid) => {
    try { return fs.readlinkSync(`/proc/${pid}/exe`) === exe; } catch (_) { return false; }
  }).map(Number);
}

test('an update downloads to 100 %, replaces the tree and relaunches into the new version', async () => {
  served.archive = fx.releaseArchive('1.1.0');
  served.manifest = manifest('1.1.0', sign(served.archive));
  const newExe = digest(file('stage-1.1.0/wempo-1.1.0-linux/bin/wempo'));
  assert.notEqual(digest(path.join(tree, 'bin', 'wempo')), newExe, 'the two builds differ');
  const app = await startWempo();
  let relaunched = [];
  try {
    await settingsPage(app);
    const texts = await app.evaluate('main', "({ full: downloadText(100), installing: t('updateInstalling') })");
    const oldPid = app.proc.pid;
    await app.evaluate('main', "document.getElementById('check-update').click(); true");
    await waitFor(async () => (await bar(app)).shown, { what: 'the update bar' });
    // Every text the button is given reaches the test as it is set, by a binding: polling
    // could miss the last ones before the page goes away.
    const seen = [];
    const client = await app.cdp('main');
    client.on('Runtime.bindingCalled', ({ name, payload }) => { if (name === '__buttonText') seen.push(payload); });
    await client.Runtime.addBinding({ name: '__buttonText' });
    await app.evaluate('main', `(() => {
      const btn = document.getElementById('update-btn');
      new MutationObserver((records) => {
        for (const r of records) for (const n of r.addedNodes) window.__buttonText(n.textContent);
      }).observe(btn, { childList: true });
      btn.click();
      return true;
    })()`);
    await waitFor(() => app.proc.exitCode !== null, { timeout: 60000, what: 'the old program to end' });
    assert.equal(app.proc.exitCode, 0);
    // The percentage climbs to 100, then the button says it installs.
    const percents = seen.filter((x) => x !== texts.installing);
    assert.ok(percents.length >= 2, JSON.stringify(seen));
    assert.equal(percents[percents.length - 1], texts.full, JSON.stringify(seen));
    assert.equal(seen[seen.length - 1], texts.installing, JSON.stringify(seen));
    const numbers = percents.map((x) => Number(x.match(/\d+/)[0]));
    assert.deepEqual(numbers, [...numbers].sort((a, b) => a - b), JSON.stringify(seen));

    await waitFor(() => (relaunched = treeProcesses().filter((p) => p !== oldPid)).length > 0,
      { timeout: 15000, what: 'the relaunched program' });
    assert.equal(digest(path.join(tree, 'bin', 'wempo')), newExe, 'the new tree is in place');
    assert.deepEqual(fs.readdirSync(path.dirname(tree)), ['wempo'], 'the old tree and the download are gone');
    // The relaunched program is the new version, and says so on its page.
    await app.forgetPages();
    await waitFor(async () => {
      try {
        return await app.evaluate('main', "document.readyState === 'complete' && !!window.__WEMPO__");
      } catch (_) { return false; }
    }, { timeout: 120000, what: 'the relaunched program\'s page' });
    assert.equal(await app.evaluate('main', 'window.__WEMPO__.get_app_version()'), '1.1.0');
    // What the page kept in its storage is there.
    assert.equal(await app.evaluate('main', "localStorage.getItem('wempo_onboarded')"), '1');
    await waitFor(async () => (await app.evaluate('main', "document.getElementById('app-version').textContent")) === '1.1.0',
      { what: 'the new version on the settings page' });
  } finally {
    for (const pid of relaunched) { try { process.kill(pid, 'SIGKILL'); } catch (_) { /* gone */ } }
    await app.stop();
  }
});

test('a server that stalls: the check gives up and the page stays responsive', async () => {
  served.stall = true;
  const app = await startWempo();
  try {
    const texts = await settingsPage(app);
    await app.evaluate('main', "document.getElementById('check-update').click(); true");
    assert.equal(await app.evaluate('main', "document.getElementById('check-update').disabled"), true);
    assert.equal(await app.evaluate('main', '6 * 7'), 42);
    await waitFor(async () => (await status(app)) === texts.failed, { timeout: 45000, what: 'the failed check' });
    assert.equal(await app.evaluate('main', "document.getElementById('check-update').disabled"), false);
  } finally {
    served.stall = false;
    await app.stop();
  }
});
