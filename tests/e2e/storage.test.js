'use strict';
// The settings page's local storage survives a quit from the tray: the web
// engine writes it to disk lazily, so a quit right after a change must still
// let that change reach the disk.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { startWempo, waitFor } = require('./lib/harness');

const QUIT = ['Afsluiten', 'Quit', 'Salir'];

test('a local-storage key set just before a tray quit is there after a restart', { timeout: 120000 }, async () => {
  let home = null;
  try {
    const first = await startWempo({ tray: true, keepHome: true });
    home = first.home;
    try {
      const tray = first._watcher;
      // The menu's language is whatever the page detects: take the quit item in any of them.
      const quit = await waitFor(async () => tray.items().length > 0 &&
                                 (await tray.labels()).find((l) => QUIT.includes(l)),
                                 { timeout: 20000, what: 'the tray icon and its menu' });
      // The engine would write this a few seconds from now at the earliest.
      await first.evaluate('main', 'localStorage.setItem("wempo_onboarded", "1")');
      await tray.click(quit);
      const { code, signal } = await Promise.race([
        first.exited, new Promise((r) => setTimeout(() => r({ code: 'timeout' }), 15000))]);
      assert.deepEqual({ code, signal }, { code: 0, signal: null }, first.output);
    } finally {
      await first.stop();
    }

    const second = await startWempo({ home });
    try {
      assert.equal(await second.evaluate('main', 'localStorage.getItem("wempo_onboarded")'), '1');
    } finally {
      await second.stop();
    }
  } finally {
    if (home) fs.rmSync(home, { recursive: true, force: true });
  }
});
