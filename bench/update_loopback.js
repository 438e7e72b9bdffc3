'use strict';
// Prints the update check's time and the download-and-verify time of a 50 MB signed artifact
// from a loopback HTTPS server, against the real program built with a test key.
// Run: node bench/update_loopback.js after a build (its programs go to build/e2e-updater, linked
// from the main build).
const crypto = require('node:crypto');
const path = require('node:path');
const { startWempo } = require('../tests/e2e/lib/harness');
const { startUpdateFixture } = require('../tests/e2e/lib/update_fixture');

const ROUNDS = 5;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

(async () => {
  const fx = await startUpdateFixture();
  let app;
  try {
    // Random bytes: neither compressible nor an archive, so the run stops right after the
    // signature has passed, when unpacking is refused.
    fx.served.archive = crypto.randomBytes(50 * 1024 * 1024);
    fx.served.manifest = fx.manifest('1.1.0', fx.sign(fx.served.archive, '1.1.0'));
    process.env.WEMPO_EXE = path.join(fx.tree, 'bin', 'wempo');
    app = await startWempo();
    const checks = [];
    const downloads = [];
    const verifies = [];
    for (let i = 0; i < ROUNDS; i++) {
      const r = await app.evaluate('main', `(async () => {
        const t0 = performance.now();
        await window.__WEMPO__.updater_check();
        const t1 = performance.now();
        let started = 0, finished = 0;
        const outcome = await window.__WEMPO__.updater_download_and_install({ version: '1.1.0' }, (e) => {
          if (e.event === 'Started') started = performance.now();
          if (e.event === 'Finished') finished = performance.now();
        }).then(() => 'installed', (e) => String(e));
        const t2 = performance.now();
        return { check: t1 - t0, download: finished - t1, verify: t2 - finished, outcome };
      })()`);
      if (!/does not unpack/.test(r.outcome)) throw new Error(`unexpected outcome: ${r.outcome}`);
      checks.push(r.check);
      downloads.push(r.download);
      verifies.push(r.verify);
    }
    console.log(`update check (loopback):            median ${median(checks).toFixed(1)} ms over ${ROUNDS}`);
    console.log(`download of 50 MB (loopback):       median ${median(downloads).toFixed(0)} ms`);
    console.log(`signature check after the download: median ${median(verifies).toFixed(0)} ms`);
    console.log(`download and verify together:       median ${median(downloads.map((d, i) => d + verifies[i])).toFixed(0)} ms`);
  } finally {
    if (app) await app.stop();
    await fx.stop();
  }
})().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
