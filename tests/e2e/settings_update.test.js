'use strict';
// The updater against a local HTTPS server on loopback: a certificate authority, a server
// certificate and a minisign key pair are made for the run, and the program is built with that
// endpoint, key and authority and installed into a tree of its own, as a user's copy would be.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { startWempo, waitFor, errorLines } = require('./lib/harness');
const { startUpdateFixture } = require('./lib/update_fixture');
const { invoke } = require('./lib/commands');

let fx;
let served;
let tree;
let file;
let run;
// Signed as the release of `version` (the trusted comment names it).
const sign = (bytes, version) => fx.sign(bytes, version);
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
  served.manifest = manifest('1.0.0', sign('same', '1.0.0'));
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
  served.manifest = manifest('1.1.0', sign(good, '1.1.0'));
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

const exe = () => path.join(tree, 'bin', 'wempo');
const treeClean = () => waitFor(() => fs.readdirSync(path.dirname(tree)).join() === 'wempo',
  { what: 'nothing but the tree in its folder' });

// A stand-in release: a tree whose bin/wempo is the given bytes.
const standIn = (version, program) => fx.treeArchive(`wempo-${version}-linux`, { 'bin/wempo': { content: program, mode: 0o755 } });

// Checks from the page and, when an offer shows, clicks the update button.
async function checkAndUpdate(app) {
  await app.evaluate('main', "document.getElementById('check-update').click(); true");
  await waitFor(async () => (await bar(app)).shown, { what: 'the update bar' });
  await app.evaluate('main', "document.getElementById('update-btn').click(); true");
}

// The page of the copy started after this one, on the same debugging port, is up and is
// `version`'s, with what the page stored before (unless the copy before was killed, which
// leaves what a page stores last unwritten).
async function nextCopyIs(app, version, { stored = true } = {}) {
  await app.forgetPages();
  await waitFor(async () => {
    try {
      return await app.evaluate('main', "document.readyState === 'complete' && !!window.__WEMPO__");
    } catch (_) { return false; }
  }, { timeout: 120000, what: 'the next copy\'s page' });
  assert.equal(await app.evaluate('main', 'window.__WEMPO__.get_app_version()'), version);
  if (stored) assert.equal(await app.evaluate('main', "localStorage.getItem('wempo_onboarded')"), '1');
  await waitFor(async () => (await app.evaluate('main', "document.getElementById('app-version').textContent")) === version,
    { what: `version ${version} on the settings page` });
}

test('an older signed release offered as newer is refused before its download (no downgrade)', async () => {
  const older = standIn('0.9.0', '#!/bin/sh\nexit 0\n');
  served.archive = older;
  // Signed as its maker signed that older release; the manifest calls it 1.1.0.
  served.manifest = manifest('1.1.0', sign(older, '0.9.0'));
  served.requests = [];
  const before = digest(exe());
  const app = await startWempo();
  try {
    const texts = await settingsPage(app);
    await app.evaluate('main', "document.getElementById('check-update').click(); true");
    await waitFor(async () => (await status(app)) === texts.failed, { what: 'the refused check' });
    assert.equal((await bar(app)).shown, false, 'no offer is shown');
    const direct = await app.evaluate('main', `Promise.all([
      window.__WEMPO__.updater_check().then((o) => ({ ok: true, o }), (e) => ({ ok: false, e: String(e) })),
      window.__WEMPO__.updater_download_and_install({ version: '1.1.0' }, () => {})
        .then(() => ({ ok: true }), (e) => ({ ok: false, e: String(e) }))])`);
    assert.equal(direct[0].ok, false);
    assert.match(direct[0].e, /the signature is for version 0\.9\.0, not the offered 1\.1\.0/);
    assert.equal(direct[1].ok, false);
    assert.match(direct[1].e, /no such update offer/);
    assert.deepEqual(served.requests.filter((u) => u !== '/latest.json'), [], 'the archive is never fetched');
    assert.equal(digest(exe()), before);
    assert.deepEqual(fs.readdirSync(path.dirname(tree)), ['wempo']);
  } finally {
    await app.stop();
  }
});

test('a new version that ends at once is rolled back and the old version comes up again with its page', async () => {
  served.archive = standIn('1.1.0', '#!/bin/sh\nexit 1\n');
  served.manifest = manifest('1.1.0', sign(served.archive, '1.1.0'));
  const before = digest(exe());
  const app = await startWempo();
  let relaunched = [];
  try {
    await settingsPage(app);
    const oldPid = app.proc.pid;
    await checkAndUpdate(app);
    await waitFor(() => app.proc.exitCode !== null, { timeout: 60000, what: 'the old program to end' });
    assert.equal(app.proc.exitCode, 0);
    assert.match(app.output, /the new version did not start \(it ended with exit code 1\); the previous version is back/);
    await waitFor(() => (relaunched = treeProcesses().filter((p) => p !== oldPid)).length > 0,
      { timeout: 15000, what: 'the old version started again' });
    assert.equal(digest(exe()), before, 'the old tree is back');
    await treeClean();
    await nextCopyIs(app, '1.0.0');
  } finally {
    for (const pid of relaunched) { try { process.kill(pid, 'SIGKILL'); } catch (_) { /* gone */ } }
    await app.stop();
  }
});

test('a new version that cannot be started: the restart is refused, Wempo runs on and the bar says it failed', async () => {
  // Marked executable, but not a program the system can start.
  served.archive = standIn('1.1.0', '\x7fELF, but not a program');
  served.manifest = manifest('1.1.0', sign(served.archive, '1.1.0'));
  const before = digest(exe());
  const app = await startWempo();
  try {
    const texts = await settingsPage(app);
    await checkAndUpdate(app);
    await waitFor(async () => (await bar(app)).text === texts.failed, { timeout: 30000, what: 'the failure in the bar' });
    assert.equal((await bar(app)).disabled, false);
    assert.equal(app.proc.exitCode, null, 'still running');
    assert.equal(await app.evaluate('main', '6 * 7'), 42);
    assert.equal(digest(exe()), before, 'the old tree is back');
    await treeClean();
    // The reason the restart gives, with the same offer tried again.
    const direct = await app.evaluate('main', `window.__WEMPO__.updater_download_and_install({ version: '1.1.0' }, () => {})
      .then(() => window.__WEMPO__.relaunch_app()).then(() => ({ ok: true }), (e) => ({ ok: false, e: String(e) }))`);
    assert.equal(direct.ok, false);
    assert.match(direct.e, /the new version cannot be started: cannot start \S+\/bin\/wempo: Exec format error; the previous version is back in place/);
    assert.equal(app.proc.exitCode, null, 'still running');
    assert.equal(digest(exe()), before);
    await treeClean();
  } finally {
    await app.stop();
  }
});

test('what an update cut short left beside the tree is removed at the next start, and nothing else', async () => {
  const beside = (name) => path.join(path.dirname(tree), name);
  const plant = (name, isFolder) => {
    if (isFolder) {
      fs.mkdirSync(path.join(beside(name), 'bin'), { recursive: true });
      fs.writeFileSync(path.join(beside(name), 'bin', 'wempo'), 'x');
    } else {
      fs.writeFileSync(beside(name), 'x');
    }
  };
  // An unpack folder, a download, a tree being removed, and the old tree kept by a copy that
  // ended before its successor showed its page.
  const leftovers = [['.wempo-new-aBcDeF', true], ['.wempo-download-aBcDeF.tar.gz', false],
    ['.wempo-done-wempo-aBcDeF', true], ['.wempo-kept-wempo-aBcDeF', true]];
  const others = [['.wempo-new-notours', true], ['.wempo-kept-wempo-other-aBcDeF', true], ['notes.txt', false]];
  for (const [name, isFolder] of [...leftovers, ...others]) plant(name, isFolder);
  const app = await startWempo();
  try {
    await waitFor(() => fs.readdirSync(path.dirname(tree)).sort().join() ===
      ['wempo', ...others.map(([name]) => name)].sort().join(), { what: 'only the leftovers removed' });
    assert.equal(await app.evaluate('main', '6 * 7'), 42);
  } finally {
    await app.stop();
    for (const [name] of others) fs.rmSync(beside(name), { recursive: true, force: true });
  }
});

test('the page answers a command within 200 ms while a large archive is verified and unpacked', async () => {
  served.archive = await fx.largeArchive(320);
  served.manifest = manifest('1.1.0', sign(served.archive, '1.1.0'));
  const app = await startWempo();
  try {
    await settingsPage(app);
    // Commands one after another from the first report of the download until the install has
    // ended; each sample is a round trip, and notes whether the download had finished.
    const r = await app.evaluate('main', `(async () => {
      await window.__WEMPO__.updater_check();
      let finished = false, settled = false, started = false, outcome = null;
      window.__WEMPO__.updater_download_and_install({ version: '1.1.0' }, (e) => {
        started = true;
        if (e.event === 'Finished') finished = true;
      }).then(() => 'installed', (e) => String(e)).then((o) => { outcome = o; settled = true; });
      while (!started) await new Promise((resolve) => setTimeout(resolve, 5));
      const samples = [];
      while (!settled) {
        const during = finished;
        const t0 = performance.now();
        await window.__WEMPO__.invoke_command('is_active', {});
        samples.push({ ms: performance.now() - t0, during: during || finished });
      }
      return { outcome, samples };
    })()`);
    assert.match(r.outcome, /the archive does not hold one tree/, r.outcome);
    const during = r.samples.filter((x) => x.during).map((x) => x.ms);
    const slowest = Math.max(...during);
    assert.ok(slowest < 200, `the slowest of ${during.length} answers took ${slowest.toFixed(0)} ms`);
    assert.ok(during.length >= 10, `commands answered while verifying and unpacking: ${during.length}`);
    await treeClean();
  } finally {
    served.archive = Buffer.alloc(0);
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
  served.manifest = manifest('1.1.0', sign(served.archive, '1.1.0'));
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
    // The new copy removes the kept old tree once its page has loaded.
    await waitFor(() => fs.readdirSync(path.dirname(tree)).join() === 'wempo',
      { what: 'the old tree and the download to be gone' });
    // The relaunched program is the new version, and says so on its page.
    await nextCopyIs(app, '1.1.0');
  } finally {
    for (const pid of relaunched) { try { process.kill(pid, 'SIGKILL'); } catch (_) { /* gone */ } }
    await app.stop();
  }
});

// The processes whose parent is `pid`.
function childrenOf(pid) {
  return fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d)).filter((d) => {
    try {
      const stat = fs.readFileSync(`/proc/${d}/stat`, 'utf8');
      return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]) === pid;
    } catch (_) { return false; }
  }).map(Number);
}
const exeOf = (pid) => { try { return fs.readlinkSync(`/proc/${pid}/exe`); } catch (_) { return null; } };
const marker = () => path.join(tree, '.wempo-unconfirmed');

// Installs the 1.1.0 release from the page and ends the program right after the swap, with no
// restart: killed, as a crash or a logout ends it. The HOME it ran with, and the kept tree.
async function installAndEnd() {
  fx.resetTree();
  served.archive = fx.releaseArchive('1.1.0');
  served.manifest = manifest('1.1.0', sign(served.archive, '1.1.0'));
  const app = await startWempo({ keepHome: true });
  try {
    await settingsPage(app);
    const outcome = await app.evaluate('main', `window.__WEMPO__.updater_check()
      .then(() => window.__WEMPO__.updater_download_and_install({ version: '1.1.0' }, () => {}))
      .then(() => 'installed', (e) => String(e))`);
    assert.equal(outcome, 'installed');
    // "Start at login" switched on now names the install, where the new version is, not the
    // tree this copy runs from, which is kept beside it and goes.
    assert.deepEqual(await invoke(app, 'set_autostart', { enabled: true }), { ok: true, value: null });
    const entry = fs.readFileSync(path.join(app.home, '.config', 'autostart', 'com.drovane.app.desktop'), 'utf8');
    assert.ok(entry.split('\n').includes(`TryExec=${exe()}`), entry);
    assert.ok(entry.split('\n').includes(`Exec="${exe()}" --autostart`), entry);
    process.kill(-app.proc.pid, 'SIGKILL');
    await app.exited;
  } finally {
    await app.stop();
  }
  assert.equal(digest(exe()), digest(file('stage-1.1.0/wempo-1.1.0-linux/bin/wempo')), 'the new tree is in place');
  const kept = fs.readdirSync(path.dirname(tree)).filter((n) => /^\.wempo-kept-wempo-\w{6}$/.test(n));
  assert.equal(kept.length, 1, 'the old tree is kept beside it');
  // Marked, on disk, as not yet confirmed by a copy that showed its page.
  assert.equal(fs.readFileSync(marker(), 'utf8'), `${kept[0]}\n`);
  return { home: app.home, kept: path.join(path.dirname(tree), kept[0]) };
}

// The copy a plain start of the marked tree runs and watches, its child.
function watchedCopy(app) {
  return waitFor(() => childrenOf(app.proc.pid).find((pid) => exeOf(pid) === exe()),
    { interval: 10, what: 'the watched copy' });
}

// The watched copy shows its page: it claims the kept tree and drops the mark, and the watch
// ends with the copy running on as 1.1.0.
async function watchConfirms(app, kept) {
  await waitFor(() => app.proc.exitCode !== null, { timeout: 60000, what: 'the watch to end' });
  assert.equal(app.proc.exitCode, 0);
  assert.equal(app.output.includes('the new version'), false, app.output);
  assert.equal(fs.existsSync(kept), false);
  assert.equal(fs.existsSync(marker()), false, 'confirmed');
  await treeClean();
}

test('ended right after the swap: the next plain start watches the new tree, and a copy that never shows its page is rolled back', async () => {
  const { home, kept } = await installAndEnd();
  const before = digest(path.join(kept, 'bin', 'wempo'));
  let app;
  let relaunched = [];
  try {
    // A plain start of the new tree (the login, a menu): the program started watches the copy
    // that runs, its child.
    app = await startWempo({ home, waitForPages: false });
    const copy = await watchedCopy(app);
    // Held before it can show its page (the kept tree is still unclaimed), then ended, as a
    // new version that breaks at its start.
    process.kill(copy, 'SIGSTOP');
    assert.ok(fs.existsSync(kept), 'not confirmed');
    process.kill(copy, 'SIGKILL');
    await waitFor(() => app.proc.exitCode !== null, { timeout: 30000, what: 'the watch to end' });
    assert.equal(app.proc.exitCode, 0);
    assert.match(app.output, /the new version did not start \(it ended by signal 9\); the previous version is back/);
    assert.equal(digest(exe()), before, 'the old tree is back');
    await waitFor(() => (relaunched = treeProcesses().filter((p) => p !== app.proc.pid)).length > 0,
      { what: 'the old version started again' });
    await treeClean();
    await nextCopyIs(app, '1.0.0', { stored: false });
  } finally {
    for (const pid of relaunched) { try { process.kill(pid, 'SIGKILL'); } catch (_) { /* gone */ } }
    if (app) await app.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test('ended right after the swap: the next plain start watches the new tree, and a copy that shows its page confirms it', async () => {
  const { home, kept } = await installAndEnd();
  let app;
  let copies = [];
  try {
    app = await startWempo({ home, waitForPages: false });
    const copy = await watchedCopy(app);
    copies = [copy];
    await watchConfirms(app, kept);
    assert.deepEqual(treeProcesses(), [copy], 'the watched copy runs on');
    await nextCopyIs(app, '1.1.0', { stored: false });
    // The sign-in entry made before the restart still starts this program.
    assert.deepEqual(await invoke(app, 'get_autostart'), { ok: true, value: true });
  } finally {
    for (const pid of copies) { try { process.kill(-pid, 'SIGKILL'); } catch (_) { /* gone */ } }
    if (app) await app.stop();
    fs.rmSync(home, { recursive: true, force: true });
  }
});

test('ended right after the swap: starts without a display or a private folder, or taken by a running copy, leave the update alone; the next plain start confirms it', { timeout: 240000 }, async () => {
  const { home, kept } = await installAndEnd();
  // A cache folder in a folder every user may change: no private folder for the single instance.
  const shared = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-shared-'));
  fs.chmodSync(shared, 0o777);
  const surroundings = [
    { what: 'no display', env: { DISPLAY: '' }, code: 1, line: /^Wempo needs a display: DISPLAY is not set\./ },
    { what: 'no private folder', env: { XDG_RUNTIME_DIR: '', XDG_CACHE_HOME: path.join(shared, 'cache') }, code: 101,
      line: /^error while running the application: no folder of this user's own to check for a running copy in .*other users may change it/ },
  ];
  let app;
  let copies = [];
  try {
    for (const s of surroundings) {
      const failed = await startWempo({ home, waitForPages: false, env: s.env });
      try {
        await waitFor(() => failed.proc.exitCode !== null, { timeout: 30000, what: `the start with ${s.what} to end` });
        assert.equal(failed.proc.exitCode, s.code, `${s.what}: ${failed.output}`);
        const lines = errorLines(failed.output);
        assert.equal(lines.length, 1, `${s.what}: ${failed.output}`);
        assert.match(lines[0], s.line, s.what);
        // The new version stays in place, still waiting for a copy to show its page.
        assert.equal(digest(exe()), digest(file('stage-1.1.0/wempo-1.1.0-linux/bin/wempo')), s.what);
        assert.ok(fs.existsSync(kept), `${s.what}: the old tree is still kept`);
        assert.equal(fs.readFileSync(marker(), 'utf8'), `${path.basename(kept)}\n`, `${s.what}: still unconfirmed`);
        assert.deepEqual(treeProcesses(), [], `${s.what}: nothing of it runs`);
      } finally {
        await failed.stop();
      }
    }
    // A copy of this user's own already runs (another install of the program): the start hands
    // over to it, and no part of the new version runs that could be watched.
    const running = await startWempo({ home, exe: path.resolve(__dirname, '..', '..', 'build', 'bin', 'wempo') });
    try {
      const start = spawn(exe(), [], { env: running.env, cwd: home, stdio: ['ignore', 'pipe', 'pipe'] });
      let output = '';
      start.stdout.on('data', (d) => { output += d; });
      start.stderr.on('data', (d) => { output += d; });
      const code = await new Promise((resolve) => start.on('exit', resolve));
      assert.equal(code, 0, output);
      assert.deepEqual(errorLines(output), [], output);
      assert.ok(fs.existsSync(kept), 'handed over: the old tree is still kept');
      assert.equal(fs.readFileSync(marker(), 'utf8'), `${path.basename(kept)}\n`, 'handed over: still unconfirmed');
      assert.deepEqual(treeProcesses(), [], 'handed over: nothing of it runs');
    } finally {
      await running.stop();
    }
    // The next start with a display and a private folder watches the new version, which shows
    // its page and confirms itself.
    app = await startWempo({ home, waitForPages: false });
    const copy = await watchedCopy(app);
    copies = [copy];
    await watchConfirms(app, kept);
    await nextCopyIs(app, '1.1.0', { stored: false });
  } finally {
    for (const pid of copies) { try { process.kill(-pid, 'SIGKILL'); } catch (_) { /* gone */ } }
    if (app) await app.stop();
    fs.rmSync(home, { recursive: true, force: true });
    fs.rmSync(shared, { recursive: true, force: true });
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
