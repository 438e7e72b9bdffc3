'use strict';
// The two data files in the real program: a file linked in from elsewhere stays
// a link (also one an editor started with a byte-order mark), a save too large
// to read back leaves the old file for the next start, a save keeps a file's
// mode, days dated after today do not push today's counts out, neither at
// start nor when the page reports its day, and a data disk that fails for a
// while loses no change.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startWempo, waitFor, executable, spawnGroup, killGroup } = require('./lib/harness');
const { USUAL_FIELDS, settingsFile } = require('./lib/settings_file');
const { invoke, readJson } = require('./lib/commands');

// What start-up reads at most, in bytes.
const READ_LIMIT = 16 * 1024 * 1024;

// The local date as the settings page reports it.
function localDate(date = new Date()) {
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

function countOf(text, part) {
  return text.split(part).length - 1;
}

test('settings.json and tracking.json linked from a dotfiles folder stay links and get every save',
     { timeout: 90000 }, async () => {
  let dotfiles = null;
  const app = await startWempo({
    prepare: (started) => {
      dotfiles = path.join(started.home, 'dotfiles');
      fs.mkdirSync(dotfiles, { recursive: true });
      fs.mkdirSync(started.dataDir, { recursive: true });
      fs.writeFileSync(path.join(dotfiles, 'wempo-settings.json'), settingsFile({ on: ['water'] }));
      fs.symlinkSync(path.join(dotfiles, 'wempo-settings.json'), path.join(started.dataDir, 'settings.json'));
      // Relative, as a dotfiles manager may make it; its file is not there yet.
      fs.symlinkSync(path.join('..', '..', 'dotfiles', 'tracking.json'), path.join(started.dataDir, 'tracking.json'));
    },
  });
  try {
    const settingsLink = path.join(app.dataDir, 'settings.json');
    const trackingLink = path.join(app.dataDir, 'tracking.json');
    assert.deepEqual(await invoke(app, 'set_interval', { name: 'water', interval: 120 }), { ok: true, value: null });
    await waitFor(() => (readJson(path.join(dotfiles, 'wempo-settings.json')) || {}).reminder_intervals?.water === 120,
                  { what: 'the interval in the linked file' });
    // The page reports its day at load: the link to a file not yet there gets one.
    await waitFor(() => (readJson(path.join(dotfiles, 'tracking.json')) || {}).today === localDate(),
                  { what: 'the day in the linked tracking file' });

    for (const link of [settingsLink, trackingLink]) {
      assert.ok(fs.lstatSync(link).isSymbolicLink(), `${link} is still a link`);
    }
    assert.equal(fs.readlinkSync(settingsLink), path.join(dotfiles, 'wempo-settings.json'));
    assert.deepEqual(fs.readdirSync(app.dataDir).filter((n) => n.endsWith('.json') || n.endsWith('.tmp')).sort(),
                     ['settings.json', 'tracking.json']);
    assert.deepEqual(fs.readdirSync(dotfiles).sort(), ['tracking.json', 'wempo-settings.json'],
                     'no temporary file is left beside the linked files');
    // What the program reads back is the linked file.
    const saved = JSON.parse((await invoke(app, 'get_saved_settings')).value);
    assert.equal(saved.reminder_intervals.water, 120);
  } finally {
    await app.stop();
  }
});

test('a save too large to read back leaves the old settings.json, and the next start takes it',
     { timeout: 180000 }, async () => {
  // One custom reminder with a long subtitle (the page draws only its title) brings the file
  // close to the limit; the program's own rewrite adds its missing fields and stays below it.
  const custom = { key: 'custom_big', title: 'Big', subtitle: '', interval: 600, enabled: true };
  const empty = settingsFile({ on: ['water'], fields: { ...USUAL_FIELDS, custom_reminders: [custom] } });
  custom.subtitle = 'x'.repeat(READ_LIMIT - 6000 - empty.length);
  const seeded = settingsFile({ on: ['water'], fields: { ...USUAL_FIELDS, custom_reminders: [custom] } });

  let home = null;
  try {
    const first = await startWempo({ files: { 'settings.json': seeded }, keepHome: true });
    home = first.home;
    const settings = path.join(first.dataDir, 'settings.json');
    try {
      // The page's first save (its language) rewrites the file in full.
      await waitFor(() => fs.readFileSync(settings, 'utf8').includes('"fullscreen_pause"'),
                    { what: 'the program\'s own settings.json' });
      const before = fs.readFileSync(settings, 'utf8');
      assert.ok(before.length < READ_LIMIT, `the rewrite holds ${before.length} bytes`);

      // Two texts within their bounds take the document past the limit.
      const big = { name: 'custom_more', title: 'T'.repeat(4000), subtitle: 'S'.repeat(4000), interval: 900 };
      assert.deepEqual(await invoke(first, 'add_custom_reminder', big), { ok: true, value: null });
      assert.deepEqual(await invoke(first, 'set_interval', { name: 'water', interval: 120 }),
                       { ok: true, value: null });
      await waitFor(() => countOf(first.output, 'could not save') > 0, { what: 'the failed save on the error stream' });
      assert.equal(fs.readFileSync(settings, 'utf8'), before, 'the old file stays');
      assert.equal(countOf(first.output, `could not save ${settings}`), 1, first.output.slice(-2000));
      assert.match(first.output, /more than the 16777216 that are read back at start/);
    } finally {
      await first.stop();
    }

    const second = await startWempo({ home });
    try {
      const reply = await invoke(second, 'get_saved_settings');
      const saved = JSON.parse(reply.value);
      assert.deepEqual(saved.custom_reminders.map((c) => c.key), ['custom_big'], 'the old file was taken');
      assert.equal(saved.custom_reminders[0].subtitle.length, custom.subtitle.length);
      assert.deepEqual(fs.readdirSync(second.dataDir).filter((n) => n.includes('rejected')), [],
                       'nothing was moved aside');
    } finally {
      await second.stop();
    }
  } finally {
    if (home) fs.rmSync(home, { recursive: true, force: true });
  }
});

// Days dated after today (a clock that once ran ahead, a copied file) go before today, the
// farthest first, when they are a few beside the real days. When more than half of the days lie
// far after today, it is the clock that was set back (a flat battery): they are the real days and
// stay, today's counts on top of the limit, at start (400) and when the page reports its day (10).
const dayText = (ms) => new Date(ms).toISOString().slice(0, 10);
const FAR = Date.UTC(2099, 0, 1);
for (const { label, before, after, kept } of [
  { label: 'two days dated after today beside nine real days go first when the page reports its day',
    before: 9, after: 2, kept: (all) => all.filter((k) => !k.startsWith('2099')) },
  { label: 'ten days dated far after today stay beside today when the page reports its day',
    before: 0, after: 10, kept: (all) => all },
  { label: '400 days dated far after today keep today at start, and the ten newest stay at the page\'s report',
    before: 0, after: 400, kept: (all) => all.slice(-10).concat([localDate()]) },
]) {
  test(label, { timeout: 90000 }, async () => {
    const today = localDate();
    const day = (done) => ({ done, snoozed: {}, skipped: {} });
    const days = { [today]: day({ water: 3 }) };
    const noon = new Date();
    noon.setHours(12, 0, 0, 0);
    for (let d = 1; d <= before; d++) {
      const earlier = new Date(noon);
      earlier.setDate(noon.getDate() - d);
      days[localDate(earlier)] = day({ water: 1 });
    }
    const later = [];
    for (let d = 0; d < after; d++) later.push(dayText(FAR + d * 86400000));
    for (const key of later) days[key] = day({ water: 1 });
    const earlierKeys = Object.keys(days).filter((k) => k < today).sort();
    const expected = new Set(kept([...earlierKeys, today, ...later]));
    // A stored day of its own, so that the page's report writes the file whatever it keeps.
    const app = await startWempo({ files: { 'tracking.json': JSON.stringify({ today: 'before', days }, null, 2) } });
    try {
      const tracking = path.join(app.dataDir, 'tracking.json');
      await waitFor(() => (readJson(tracking) || {}).today === today, { what: 'the page\'s day in tracking.json' });
      const onDisk = readJson(tracking);
      assert.deepEqual(new Set(Object.keys(onDisk.days)), expected);
      assert.deepEqual(onDisk.days[today], day({ water: 3 }), 'today\'s counts are kept');
      assert.deepEqual(JSON.parse((await invoke(app, 'get_tracking')).value), onDisk);
    } finally {
      await app.stop();
    }
  });
}

test('a linked settings.json that starts with a byte-order mark keeps every value and stays a link',
     { timeout: 90000 }, async () => {
  const custom = { key: 'custom_tea', title: 'Tea', subtitle: 'Green', interval: 1500, enabled: true };
  const fields = {
    ...USUAL_FIELDS, popup_duration: 8, popup_position: 'bottom-left', popup_size: 'large', dark_mode: true,
    sound_enabled: true, snooze_duration: 10, idle_pause: true, idle_minutes: 15, fullscreen_pause: true,
    sound_volume: 0.35, schedule_enabled: true, schedule_start: '08:30', schedule_end: '17:45',
    schedule_days: [true, true, true, true, true, false, false], custom_reminders: [custom],
  };
  const stored = settingsFile({ on: ['water', 'adem'], intervals: { water: 900, ogen: 1200 }, fields });
  let target = null;
  const app = await startWempo({
    prepare: (started) => {
      const dotfiles = path.join(started.home, 'dotfiles');
      target = path.join(dotfiles, 'wempo-settings.json');
      fs.mkdirSync(dotfiles, { recursive: true });
      fs.mkdirSync(started.dataDir, { recursive: true });
      fs.writeFileSync(target, `\uFEFF${stored}`);
      fs.symlinkSync(target, path.join(started.dataDir, 'settings.json'));
    },
  });
  try {
    const link = path.join(app.dataDir, 'settings.json');
    // A change from the page saves every value the program holds, through the link.
    assert.deepEqual(await invoke(app, 'set_interval', { name: 'lopen', interval: 2700 }), { ok: true, value: null });
    const want = JSON.parse(stored);
    want.reminder_intervals.lopen = 2700;
    want.reminder_enabled.custom_tea = true;
    want.reminder_intervals.custom_tea = 1500;
    await waitFor(() => (readJson(target) || {}).reminder_intervals?.lopen === 2700, { what: 'the save through the link' });
    assert.deepEqual(readJson(target), want);
    assert.ok(fs.lstatSync(link).isSymbolicLink(), 'settings.json is still a link');
    assert.equal(fs.readlinkSync(link), target);
    assert.deepEqual(fs.readdirSync(app.dataDir).filter((n) => n.includes('rejected')), [], 'nothing was set aside');
    assert.doesNotMatch(app.output, /could not be used/);
  } finally {
    await app.stop();
  }
});

test('a private settings.json stays private after a change made in the page, and so does tracking.json',
     { timeout: 90000 }, async () => {
  const app = await startWempo({
    files: { 'settings.json': settingsFile({ on: ['water'] }), 'tracking.json': '{"today":"","days":{}}' },
    prepare: (started) => {
      fs.chmodSync(path.join(started.dataDir, 'settings.json'), 0o600);
      fs.chmodSync(path.join(started.dataDir, 'tracking.json'), 0o640);
    },
  });
  try {
    const settings = path.join(app.dataDir, 'settings.json');
    const tracking = path.join(app.dataDir, 'tracking.json');
    await app.evaluate('main', "document.getElementById('nav-settings').click(); " +
                               "document.getElementById('setting-darkmode').click(); true");
    await waitFor(() => (readJson(settings) || {}).dark_mode === true, { what: 'dark mode in settings.json' });
    // The page reported its day at load: tracking.json was saved too.
    await waitFor(() => (readJson(tracking) || {}).today === localDate(), { what: 'the day in tracking.json' });
    assert.equal(fs.statSync(settings).mode & 0o7777, 0o600);
    assert.equal(fs.statSync(tracking).mode & 0o7777, 0o640);
    assert.deepEqual(fs.readdirSync(app.dataDir).filter((n) => n.endsWith('.tmp')), [], 'no twin is left');
  } finally {
    await app.stop();
  }
});

// The data folder on a small disk of its own (a tmpfs in a mount namespace of the test's own,
// kept by a process that only waits there) that runs out of room, is made read-only or runs out
// of inodes while two settings change, and then comes back: the changes reach settings.json
// without a restart, the error stream says once that saving failed and once that it works again,
// and no temporary file is left. A failure that lasts until SIGTERM is saved at the end.
const DISK_FAULTS = [
  {
    name: 'full',
    mount: 'size=256k',
    async fail(disk) {
      const filler = disk.inside('filler');
      const chunk = Buffer.alloc(64 * 1024, 1);
      const fd = fs.openSync(filler, 'w');
      try {
        for (;;) fs.writeSync(fd, chunk);
      } catch (e) {
        if (e.code !== 'ENOSPC') throw e;
      } finally {
        fs.closeSync(fd);
      }
    },
    recover: (disk) => fs.rmSync(disk.inside('filler')),
  },
  {
    name: 'read-only',
    mount: 'size=1m',
    fail: (disk) => disk.remount('ro'),
    recover: (disk) => disk.remount('rw'),
  },
  {
    name: 'out of inodes',
    mount: 'size=1m,nr_inodes=32',
    fail(disk) {
      fs.mkdirSync(disk.inside('many'));
      try {
        for (let i = 0; ; i++) fs.writeFileSync(disk.inside(`many/${i}`), '');
      } catch (e) {
        if (e.code !== 'ENOSPC') throw e;
      }
    },
    recover: (disk) => fs.rmSync(disk.inside('many'), { recursive: true }),
  },
];

// A tmpfs on `folder`, seen only by the programs started with disk.enter.
async function startSmallDisk(folder, options) {
  const holder = spawnGroup('/usr/bin/unshare',
    ['-m', '--propagation', 'private', '/bin/sh', '-c',
     'mount -t tmpfs -o "$1" wempo-data "$2" && echo mounted && exec sleep 3600', 'disk', options, folder],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  await new Promise((resolve, reject) => {
    holder.stdout.on('data', (d) => { if (String(d).includes('mounted')) resolve(); });
    holder.once('exit', (code) => reject(new Error(`the small disk was not mounted (${code})`)));
  });
  const inNamespace = (args) => new Promise((resolve, reject) => {
    execFile('/usr/bin/nsenter', ['-t', String(holder.pid), '-m', '--', ...args], (err, _out, stderr) => {
      if (err) reject(new Error(`${args.join(' ')}: ${stderr}`)); else resolve();
    });
  });
  return {
    // A path inside the folder, reached through the namespace's own root.
    inside: (name = '') => path.join(`/proc/${holder.pid}/root`, folder, name),
    enter: ['/usr/bin/nsenter', '-t', String(holder.pid), '-m', '--'],
    remount: (mode) => inNamespace(['mount', '-o', `remount,${mode}`, folder]),
    stop: () => killGroup(holder, 500),
  };
}

for (const fault of DISK_FAULTS) {
  test(`a data disk ${fault.name} while two settings change: they are saved once it is back, and at the end`,
       { timeout: 180000 }, async () => {
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-e2e-'));
    const dataDir = path.join(home, '.config', 'Wempo');
    fs.mkdirSync(dataDir, { recursive: true });
    let disk = null;
    let app = null;
    try {
      disk = await startSmallDisk(dataDir, fault.mount);
      const [enter, ...entered] = disk.enter;
      app = await startWempo({ home, exe: enter, args: [...entered, executable()] });
      const settings = disk.inside('settings.json');
      const shown = `/${path.relative('/', path.join(dataDir, 'settings.json'))}`;
      // The page's first save (its language) writes the file.
      await waitFor(() => readJson(settings) !== null, { what: 'the first settings.json on the small disk' });

      await fault.fail(disk);
      assert.deepEqual(await invoke(app, 'set_popup_duration', { secs: 9 }), { ok: true, value: null });
      assert.deepEqual(await invoke(app, 'set_dark_mode', { enabled: true }), { ok: true, value: null });
      await waitFor(() => app.output.includes(`could not save ${shown}`), { what: 'the failed save on the error stream' });
      assert.equal((readJson(settings) || {}).popup_duration, 5, 'the old file stays while the disk fails');
      assert.deepEqual(fs.readdirSync(disk.inside()).filter((n) => n.endsWith('.tmp')), [], 'no twin is left');

      await fault.recover(disk);
      await waitFor(() => {
        const saved = readJson(settings) || {};
        return saved.popup_duration === 9 && saved.dark_mode === true;
      }, { timeout: 30000, what: 'both changes in settings.json once the disk is back' });
      await waitFor(() => app.output.includes(`saved ${shown} again`), { what: 'the line that saving works again' });
      assert.equal(countOf(app.output, `could not save ${shown}`), 1, app.output.slice(-3000));
      assert.equal(countOf(app.output, `saved ${shown} again`), 1, app.output.slice(-3000));

      // Failing until the end: SIGTERM tries once more.
      await fault.fail(disk);
      assert.deepEqual(await invoke(app, 'set_popup_duration', { secs: 11 }), { ok: true, value: null });
      await waitFor(() => countOf(app.output, `could not save ${shown}`) === 2, { what: 'the second failure' });
      await fault.recover(disk);
      process.kill(app.proc.pid, 'SIGTERM');
      assert.deepEqual(await app.exited, { code: 0, signal: null }, app.output.slice(-3000));
      assert.equal((readJson(settings) || {}).popup_duration, 11, app.output.slice(-3000));
      assert.deepEqual(fs.readdirSync(disk.inside()).filter((n) => n.endsWith('.tmp')), [], 'no twin is left');
    } finally {
      if (app) await app.stop();
      if (disk) await disk.stop();
      fs.rmSync(home, { recursive: true, force: true });
    }
  });
}
