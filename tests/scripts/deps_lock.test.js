'use strict';
// scripts/deps.sh on a desktop whose automatic updates hold the package manager's lock, as
// they often do for minutes after a first boot: it waits for the lock, saying so in one line,
// and installs once it is free. The lock is held by a process of the test's own, which lets
// go of the lists' lock first (apt-get update waits for it) and of dpkg's once apt-get install
// is seen waiting for that one.
const test = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { waitFor } = require('../e2e/lib/harness');

const ROOT = path.resolve(__dirname, '..', '..');
const LISTS_LOCK = '/var/lib/apt/lists/lock';
const DPKG_LOCK = '/var/lib/dpkg/lock-frontend';

// Takes apt's locks as apt does (fcntl record locks), says "held", and holds each until told
// its name on standard input. Says "tried <file>" once another process has opened that file a
// second time: apt-get opens a lock file anew at each try, so it is waiting for the lock then.
const HOLDER = `
import ctypes, fcntl, os, select, struct, sys
libc = ctypes.CDLL(None, use_errno=True)
held, opens = {}, {}
watch = libc.inotify_init1(os.O_NONBLOCK)
for p in sys.argv[1:]:
    fd = os.open(p, os.O_RDWR | os.O_CREAT, 0o640)
    fcntl.lockf(fd, fcntl.LOCK_EX)
    held[p] = fd
    opens[libc.inotify_add_watch(watch, p.encode(), 0x20)] = [p, 0]  # IN_OPEN
print("held", flush=True)
said = b""
while held:
    ready = select.select([0, watch], [], [])[0]
    if watch in ready:
        data, at = os.read(watch, 4096), 0
        while at < len(data):
            wd, _, _, length = struct.unpack_from("iIII", data, at)
            at += 16 + length
            opens[wd][1] += 1
            if opens[wd][1] == 2:
                print("tried " + opens[wd][0], flush=True)
    if 0 in ready:
        chunk = os.read(0, 4096)
        if not chunk:
            break
        said += chunk
        while b"\\n" in said:
            line, said = said.split(b"\\n", 1)
            fd = held.pop(line.decode(), None)
            if fd is not None:
                os.close(fd)
                print("released " + line.decode(), flush=True)
`;

function lines(stream, into) {
  stream.setEncoding('utf8');
  stream.on('data', (d) => { into.text += d; });
}

test('deps.sh waits for the package manager\'s lock with one line, then installs', { timeout: 10 * 60 * 1000 }, async (t) => {
  if (process.getuid() !== 0) { t.skip('needs root'); return; }
  // One package the machine has is reported missing, so that deps.sh runs apt-get update and
  // install for it: reinstalling nothing, as it is the newest already.
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-deps-lock-'));
  fs.writeFileSync(path.join(work, 'dpkg-query'),
                   '#!/bin/sh\n[ "$3" = xterm ] && { echo not-installed; exit 0; }\nexec /usr/bin/dpkg-query "$@"\n',
                   { mode: 0o755 });

  const holder = spawn('python3', ['-c', HOLDER, LISTS_LOCK, DPKG_LOCK], { stdio: ['pipe', 'pipe', 'inherit'] });
  const held = { text: '' };
  lines(holder.stdout, held);
  let deps = null;
  try {
    await waitFor(() => held.text.includes('held'), { timeout: 10000, what: 'the locks held' });

    deps = spawn('bash', [path.join(ROOT, 'scripts', 'deps.sh')],
                 { env: { ...process.env, PATH: `${work}:${process.env.PATH}` }, stdio: ['ignore', 'pipe', 'pipe'] });
    const out = { text: '' };
    const err = { text: '' };
    lines(deps.stdout, out);
    lines(deps.stderr, err);
    const ended = new Promise((resolve) => deps.once('exit', (code) => resolve(code)));
    // Waits for `done` while deps.sh runs.
    const meanwhile = (done, what) => Promise.race([
      waitFor(done, { timeout: 5 * 60 * 1000, what }),
      ended.then((code) => { throw new Error(`deps.sh ended (${code}) before ${what}:\n${out.text}\n${err.text}`); }),
    ]);

    await meanwhile(() => /^Waiting for the package manager/m.test(err.text), 'the waiting line');
    assert.match(err.text, new RegExp(`^Waiting for the package manager, which another program is using: ${LISTS_LOCK} is held by process ${holder.pid} \\(python3\\)$`, 'm'));
    holder.stdin.write(`${LISTS_LOCK}\n`);

    await meanwhile(() => held.text.includes(`tried ${DPKG_LOCK}`), 'apt-get install waiting for dpkg\'s lock');
    holder.stdin.write(`${DPKG_LOCK}\n`);

    assert.strictEqual(await ended, 0, `deps.sh failed:\n${out.text}\n${err.text}`);
    const all = `${out.text}\n${err.text}`;
    assert.strictEqual(all.match(/Waiting for the package manager/g).length, 1, all);
    assert.doesNotMatch(all, /Could not get lock|Waiting for cache lock|Unable to lock/, all);
    assert.match(out.text, /xterm is already the newest version/);
    assert.strictEqual(held.text.match(/^released /gm).length, 2);
  } finally {
    if (deps && deps.exitCode === null) deps.kill('SIGKILL');
    holder.stdin.end();
    holder.kill();
    fs.rmSync(work, { recursive: true, force: true });
  }
});
