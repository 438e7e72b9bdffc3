'use strict';
// Memory: the sum of PSS over wempo's whole process tree 60 s after a normal start (the
// settings window shown with its full page, then hidden to the tray). Target: at most 180 MB.
//   WEMPO_BENCH_SETTLE_S=60 node bench/memory.js
const fs = require('node:fs');
const { startWempo } = require('../tests/e2e/lib/harness');

function pssKb(pid) {
  try {
    const m = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8').match(/^Pss:\s+(\d+) kB/m);
    return m ? Number(m[1]) : 0;
  } catch (_) {
    return 0;
  }
}

(async () => {
  const settle = Number(process.env.WEMPO_BENCH_SETTLE_S || 60);
  const app = await startWempo({ wm: true });
  try {
    await app.waitFor(async () => (await app.windowGeometry('main')).mapped, { what: 'main shown' });
    await app.waitFor(() => app.evaluate('main', 'document.querySelectorAll("#pool-grid .sticker").length === 11'),
      { what: 'the pool drawn' });
    await app.closeWindow('main');
    await app.waitFor(async () => !(await app.windowGeometry('main')).mapped, { what: 'main hidden' });
    await new Promise((r) => setTimeout(r, Math.max(0, settle * 1000 - (Date.now() - app.spawnedAt))));
    const pids = await app.pids();
    const rows = pids.map((pid) => {
      let cmd = '';
      try { cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').slice(0, 2).join(' '); } catch (_) {}
      return { pid, kb: pssKb(pid), cmd: cmd.slice(0, 90) };
    });
    for (const r of rows) console.log(`${String(r.pid).padStart(8)} ${(r.kb / 1024).toFixed(1).padStart(8)} MB  ${r.cmd}`);
    const total = rows.reduce((s, r) => s + r.kb, 0) / 1024;
    console.log(`whole-tree PSS ${settle} s after start, window hidden: ${total.toFixed(1)} MB (target <= 180 MB)`);
  } finally {
    await app.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
