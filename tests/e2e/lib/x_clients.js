'use strict';
// The X server's view of the program: its connections (through the X-Resource
// extension, lib/x_clients.py), the pause tests' own connection among them,
// and the connections the program opens while it runs.
const fs = require('node:fs');
const path = require('node:path');
const { spawn } = require('node:child_process');
const { waitFor } = require('./harness');

const X_CLIENTS = path.join(__dirname, 'x_clients.py');

async function xClients(app) {
  const r = await app.run('/usr/bin/python3', [X_CLIENTS]);
  if (r.code !== 0) throw new Error(`x_clients.py: ${r.stderr}`);
  return JSON.parse(r.stdout);
}

// The program's connections that hold an idle alarm: the pause tests' own
// (Qt's connection sets none).
async function pauseConnections(app) {
  return (await xClients(app)).filter((c) => c.pid === app.proc.pid && (c.resources.SyncAlarm || 0) > 0);
}

// The server closes the connection whose resources start at `base`
// (XKillClient), as an administrator's xkill would.
async function killXClient(app, base) {
  const r = await app.run('xkill', ['-id', `0x${base.toString(16)}`]);
  if (r.code !== 0) throw new Error(`xkill: ${r.stderr}`);
}

// Whether strace holds every thread of the process.
function allTraced(pid) {
  try {
    return fs.readdirSync(`/proc/${pid}/task`).every((tid) => {
      const status = fs.readFileSync(`/proc/${pid}/task/${tid}/status`, 'utf8');
      return !/^TracerPid:\s+0$/m.test(status);
    });
  } catch (_) {
    return false;
  }
}

// The program's connect() calls to the X server's socket, every thread's, as
// strace sees them: over `ms` from when it holds them all, with `during()`
// run at that start.
function xConnects(app, ms, during = async () => {}) {
  return new Promise((resolve, reject) => {
    const strace = spawn('strace', ['-f', '-qq', '-e', 'trace=connect', '-p', String(app.proc.pid)],
                         { stdio: ['ignore', 'ignore', 'pipe'] });
    let text = '';
    let failed = null;
    strace.stderr.on('data', (d) => { text += d; });
    strace.on('error', reject);
    strace.on('exit', () => {
      if (failed) reject(failed);
      else if (/Operation not permitted|No such process/.test(text)) reject(new Error(`strace: ${text}`));
      else resolve(text.split('\n').filter((l) => /connect\(.*X11-unix/.test(l)));
    });
    waitFor(() => allTraced(app.proc.pid), { timeout: 10000, interval: 50, what: 'strace on every thread' })
      .then(during)
      .then(() => new Promise((r) => setTimeout(r, ms)))
      .catch((e) => { failed = e; })
      .finally(() => strace.kill('SIGINT'));
  });
}

module.exports = { xClients, pauseConnections, killXClient, xConnects };
