'use strict';
// Instructions the hidden program runs, per thread, counted by valgrind's callgrind: unlike a
// CPU share, a count that a busy machine does not move, so two builds can be set side by side
// wherever they run. Each program named (the build's when none is) starts hidden in the tray
// with five reminders running, as bench/idle_cpu.js starts it, with one of its processes under
// callgrind; the count begins once start-up has settled and lasts `seconds`:
//   node bench/idle_instructions.js [seconds] [program|renderer] [wempo executable ...]
// program: the native process (the scheduler, the shell, the web engine's browser side);
// renderer: the web engine's page process. Printed per program: instructions a second in
// all and per thread, each thread with the functions that take most of it (inclusive).
// Not a test: nothing fails on a figure.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { execFile } = require('node:child_process');
const { executable } = require('../tests/e2e/lib/harness');
const { startMeasured, settle, updateCheckNote } = require('./idle_cpu');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function run(cmd, args) {
  return new Promise((resolve, reject) => {
    execFile(cmd, args, { maxBuffer: 64 << 20 }, (err, stdout, stderr) => {
      if (err) reject(new Error(`${cmd} ${args.join(' ')}: ${stderr || err.message}`));
      else resolve(String(stdout));
    });
  });
}

// A script that runs its arguments under callgrind with counting off until asked, one
// output file per thread in `dir`.
function callgrindWrapper(dir, program = '') {
  const file = path.join(dir, 'callgrind.sh');
  fs.writeFileSync(file, ['#!/bin/sh',
    // The web engine's code made at run time (V8) needs its stores checked.
    `exec valgrind --tool=callgrind --smc-check=all-non-file --instr-atstart=no --separate-threads=yes \\`,
    `  --callgrind-out-file=${dir}/out.%p ${program} "$@"`, ''].join('\n'), { mode: 0o755 });
  return file;
}

// Callgrind's tool processes in the program's process group.
async function underCallgrind(app) {
  const out = [];
  for (const pid of await app.pids()) {
    let image = '';
    try { image = fs.readlinkSync(`/proc/${pid}/exe`); } catch (_) { continue; }
    if (path.basename(image).startsWith('callgrind-')) out.push(pid);
  }
  return out;
}

// Generic frames every thread has on its way to its own work.
const ENTRY = /(^|:)(clone3?|start_thread|__libc_start_call_main|__libc_start_main.*|_start|main|0x[0-9a-f]+)( |$)|\?\?\?:0x|std::thread::_State|_M_run\(\)/;

// Instructions of one thread's dump and the functions that take most of them.
async function threadFigures(file) {
  const text = fs.readFileSync(file, 'utf8');
  const total = Number((text.match(/^summary:\s+(\d+)/m) || [0, 0])[1]);
  if (total === 0) return { total, top: [] };
  const annotated = await run('callgrind_annotate', ['--inclusive=yes', '--threshold=100', file]);
  const top = [];
  for (const line of annotated.split('\n')) {
    const m = line.match(/^\s*([\d,]+) \(\s*[\d.]+%\)\s+(.*)$/);
    if (!m || m[2] === 'PROGRAM TOTALS') continue;
    const name = m[2].replace(/ \[[^\]]*\]$/, '').replace(/^.*?:(?=[^:/]*[A-Za-z_~])/, '');
    if (ENTRY.test(m[2]) || ENTRY.test(name)) continue;
    // Recursion counts a frame more than once: a share past the whole is the whole.
    top.push(`${name.slice(0, 90)} ${Math.min(100, (Number(m[1].replace(/,/g, '')) / total) * 100).toFixed(0)}%`);
    if (top.length === 2) break;
  }
  return { total, top };
}

async function measure(exe, which, seconds) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-callgrind-'));
  const options = which === 'program'
    ? { exe: callgrindWrapper(dir, exe) }
    : { exe, env: { QTWEBENGINE_CHROMIUM_FLAGS: `--renderer-cmd-prefix=${callgrindWrapper(dir)}` } };
  const app = await startMeasured(options, {}, true, { slow: true });
  try {
    const checks = await settle(app);
    await app.forgetPages();
    const pids = await underCallgrind(app);
    if (!pids.length) throw new Error(`no ${which} process under callgrind`);
    for (const pid of pids) await run('callgrind_control', ['--instr=on', String(pid)]);
    const t0 = Date.now();
    await sleep(seconds * 1000);
    for (const pid of pids) await run('callgrind_control', ['--dump', String(pid)]);
    const wall = (Date.now() - t0) / 1000;
    for (const pid of pids) await run('callgrind_control', ['--instr=off', String(pid)]);
    const note = await updateCheckNote(app, checks);
    await app.forgetPages();
    // The dump asked for is part 1 of each thread's output.
    const threads = [];
    for (const name of fs.readdirSync(dir).filter((n) => /^out\.\d+\.1-\d+$/.test(n))) {
      threads.push({ thread: name.replace(/^.*-0*/, ''), ...await threadFigures(path.join(dir, name)) });
    }
    threads.sort((a, b) => b.total - a.total);
    const total = threads.reduce((s, t) => s + t.total, 0);
    console.log(`\n${exe}, ${which}, hidden, five reminders running, over ${wall.toFixed(1)} s: ` +
                `${Math.round(total / wall).toLocaleString('en')} instructions/s${note}`);
    for (const t of threads.filter((x) => x.total > 0).slice(0, 10)) {
      console.log(`  thread ${t.thread.padStart(3)} ${Math.round(t.total / wall).toLocaleString('en').padStart(10)}/s  ` +
                  t.top.join('; '));
    }
  } finally {
    await app.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

async function main() {
  const seconds = Number(process.argv[2] || 60);
  const which = process.argv[3] || 'program';
  if (!['program', 'renderer'].includes(which)) throw new Error(`the process is program or renderer, not ${which}`);
  const exes = process.argv.slice(4).map((e) => path.resolve(e));
  for (const exe of exes.length ? exes : [executable()]) await measure(exe, which, seconds);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
