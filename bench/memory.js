'use strict';
// Memory of wempo's whole process tree after a normal start: first with the settings window
// shown (its full page drawn), then hidden to the tray. Per process and summed: PSS (shared
// pages divided among the processes that map them), USS (private pages, which sharing does not
// move) and anonymous memory; then what the settings page itself holds (V8 heap, DOM nodes).
// Not a test: nothing fails on a figure. PSS is only meaningful with no other Chromium or
// WebEngine program running (they share the engine's code pages and lower every PSS).
//   WEMPO_BENCH_SETTLE_S=30 node bench/memory.js        (seconds to wait in each state)
//   WEMPO_BENCH_MAPS=1 node bench/memory.js             (also the largest mappings per process)
const fs = require('node:fs');
const { startWempo } = require('../tests/e2e/lib/harness');

const TARGETS = { shown: 185, hidden: 165 };
const FIELDS = ['Pss', 'Pss_Anon', 'Pss_File', 'Private_Clean', 'Private_Dirty', 'Anonymous', 'Rss'];

function rollup(pid) {
  const out = Object.fromEntries(FIELDS.map((f) => [f, 0]));
  try {
    const text = fs.readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
    for (const f of FIELDS) {
      const m = text.match(new RegExp(`^${f}:\\s+(\\d+) kB`, 'm'));
      if (m) out[f] = Number(m[1]);
    }
  } catch (_) { /* the process ended */ }
  out.Uss = out.Private_Clean + out.Private_Dirty;
  return out;
}

// The largest mappings of one process by PSS, grouped by file (anonymous ones by their name).
function topMappings(pid, n = 8) {
  let text = '';
  try { text = fs.readFileSync(`/proc/${pid}/smaps`, 'utf8'); } catch (_) { return []; }
  const groups = new Map();
  let name = '';
  for (const line of text.split('\n')) {
    const head = line.match(/^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \d+\s*(.*)$/);
    if (head) { name = head[1] || '[anon]'; continue; }
    const m = line.match(/^(Pss|Anonymous):\s+(\d+) kB/);
    if (!m) continue;
    const g = groups.get(name) || { Pss: 0, Anonymous: 0 };
    g[m[1]] += Number(m[2]);
    groups.set(name, g);
  }
  return [...groups.entries()].sort((a, b) => b[1].Pss - a[1].Pss).slice(0, n);
}

function role(pid) {
  let argv = [];
  try { argv = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0'); } catch (_) { return '?'; }
  const type = argv.find((a) => a.startsWith('--type='));
  if (!type) return argv[0].endsWith('wempo') ? 'wempo (native)' : argv[0].split('/').pop();
  const sub = argv.find((a) => a.startsWith('--utility-sub-type=')) || argv.find((a) => a.startsWith('--zygote'));
  return type.slice(7) + (sub && type !== '--type=zygote' ? ` ${sub.replace(/^--(utility-sub-type=)?/, '')}` : '');
}

const mb = (kb) => (kb / 1024).toFixed(1);

// Chromium and WebEngine processes outside wempo's tree: they share the engine's pages and
// lower every PSS figure taken beside them.
function othersOfTheKind(ours) {
  let count = 0;
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry) || ours.includes(Number(entry))) continue;
    let argv0 = '';
    try { argv0 = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8').split('\0')[0]; } catch (_) { continue; }
    if (/QtWebEngineProcess|chrom(e|ium)/i.test(argv0)) count++;
  }
  return count;
}

async function report(app, state) {
  const pids = await app.pids();
  const rows = pids.map((pid) => ({ pid, role: role(pid), ...rollup(pid) }));
  console.log(`\nwindow ${state}:`);
  console.log(`${'pid'.padStart(8)} ${'PSS'.padStart(7)} ${'USS'.padStart(7)} ${'anon'.padStart(7)} ${'PSS file'.padStart(8)}  process`);
  for (const r of rows) {
    console.log(`${String(r.pid).padStart(8)} ${mb(r.Pss).padStart(7)} ${mb(r.Uss).padStart(7)} ` +
      `${mb(r.Anonymous).padStart(7)} ${mb(r.Pss_File).padStart(8)}  ${r.role}`);
    if (process.env.WEMPO_BENCH_MAPS) {
      for (const [name, g] of topMappings(r.pid)) {
        console.log(`${''.padStart(17)}${mb(g.Pss).padStart(7)} PSS ${mb(g.Anonymous).padStart(6)} anon  ${name.slice(0, 70)}`);
      }
    }
  }
  const sum = (f) => rows.reduce((s, r) => s + r[f], 0);
  console.log(`${'sum'.padStart(8)} ${mb(sum('Pss')).padStart(7)} ${mb(sum('Uss')).padStart(7)} ` +
    `${mb(sum('Anonymous')).padStart(7)} ${mb(sum('Pss_File')).padStart(8)}  (MB, ${rows.length} processes)`);

  const page = await app.cdp('main');
  const heap = await page.Runtime.getHeapUsage();
  const dom = await page.Memory.getDOMCounters();
  console.log(`settings page: V8 heap ${mb(heap.usedSize / 1024)} of ${mb(heap.totalSize / 1024)} MB, ` +
    `${dom.nodes} DOM nodes, ${dom.documents} documents, ${dom.jsEventListeners} listeners`);
  const others = othersOfTheKind(pids);
  console.log(`whole-tree PSS, window ${state}: ${mb(sum('Pss'))} MB (target <= ${TARGETS[state]} MB); ` +
    `USS ${mb(sum('Uss'))} MB; anonymous ${mb(sum('Anonymous'))} MB` +
    (others ? ` -- ${others} other Chromium or WebEngine processes running: PSS and USS read low` : ''));
}

(async () => {
  const settle = Number(process.env.WEMPO_BENCH_SETTLE_S || 30) * 1000;
  const app = await startWempo({ wm: true });
  try {
    await app.waitFor(async () => (await app.windowGeometry('main')).mapped, { what: 'main shown' });
    await app.waitFor(() => app.evaluate('main', 'document.querySelectorAll("#pool-grid .sticker").length === 11'),
      { what: 'the pool drawn' });
    await new Promise((r) => setTimeout(r, Math.max(0, settle - (Date.now() - app.spawnedAt))));
    await report(app, 'shown');
    await app.closeWindow('main');
    await app.waitFor(async () => !(await app.windowGeometry('main')).mapped, { what: 'main hidden' });
    await new Promise((r) => setTimeout(r, settle));
    await report(app, 'hidden');
    console.log('\nPSS figures are only valid with no other Chromium or WebEngine program running; USS is not moved by sharing.');
  } finally {
    await app.stop();
  }
})().catch((e) => { console.error(e); process.exit(1); });
