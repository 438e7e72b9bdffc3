'use strict';
// The two data files in the real program: a file linked in from elsewhere stays
// a link, a save too large to read back leaves the old file for the next start,
// and days dated after today do not push today's counts out.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { startWempo, waitFor } = require('./lib/harness');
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

test('ten days dated after today do not push out today\'s counts when the page reports its day',
     { timeout: 90000 }, async () => {
  const today = localDate();
  const day = (done) => ({ done, snoozed: {}, skipped: {} });
  const days = { [today]: day({ water: 3 }) };
  for (let d = 1; d <= 10; d++) days[`2099-01-${String(d).padStart(2, '0')}`] = day({ water: 1 });
  const app = await startWempo({ files: { 'tracking.json': JSON.stringify({ today, days }, null, 2) } });
  try {
    const tracking = path.join(app.dataDir, 'tracking.json');
    // Eleven days: the page's report of its day cuts them to ten.
    await waitFor(() => Object.keys((readJson(tracking) || { days: {} }).days).length === 10,
                  { what: 'tracking.json cut to ten days' });
    const onDisk = readJson(tracking);
    assert.deepEqual(onDisk.days[today], day({ water: 3 }), 'today\'s count is kept');
    assert.equal(onDisk.days['2099-01-10'], undefined, 'the farthest day after today goes');
    const inMemory = JSON.parse((await invoke(app, 'get_tracking')).value);
    assert.deepEqual(inMemory, onDisk);
  } finally {
    await app.stop();
  }
});
