'use strict';
// A session bus as a busy or a hung one looks to its clients: a proxy in front of a real bus that
// passes what the clients say at once and holds back what the bus says, each piece by `delay` ms
// (a bus flooded by other programs at sign-in answers late), or, while `held`, not at all (a bus
// that accepts connections and says nothing) until release(). Clients and the bus run as the
// same user here, so the bus's check of who connected holds.
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');

// The socket of a `unix:path=` or `unix:abstract=` address, as node connects to it.
function socketOf(address) {
  for (const part of address.split(';')[0].replace(/^unix:/, '').split(',')) {
    const [key, value] = part.split('=');
    if (key === 'path') return decodeURIComponent(value);
    if (key === 'abstract') return `\0${decodeURIComponent(value)}`;
  }
  throw new Error(`not a unix socket address: ${address}`);
}

async function startBusProxy(busAddress, { delay = 0, held = false } = {}) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-bus-proxy-'));
  const socket = path.join(folder, 'bus');
  const upstream = socketOf(busAddress);
  const state = { held, connections: 0, waiting: [] };
  const pairs = new Set();

  const server = net.createServer((client) => {
    state.connections += 1;
    const bus = net.connect(upstream);
    const pair = { client, bus };
    pairs.add(pair);
    let due = 0;  // when the last piece held back goes out, so the pieces keep their order
    const pass = (chunk) => {
      due = Math.max(Date.now() + delay, due);
      setTimeout(() => { if (!client.destroyed) client.write(chunk); }, due - Date.now());
    };
    bus.on('data', (chunk) => { if (state.held) state.waiting.push(() => pass(chunk)); else pass(chunk); });
    client.on('data', (chunk) => bus.write(chunk));
    const end = () => { client.destroy(); bus.destroy(); pairs.delete(pair); };
    client.on('error', end);
    bus.on('error', end);
    client.on('close', end);
    bus.on('close', () => setTimeout(end, delay));
  });
  await new Promise((resolve, reject) => { server.once('error', reject); server.listen(socket, resolve); });
  return {
    address: `unix:path=${socket}`,
    connections: () => state.connections,
    release() {
      state.held = false;
      for (const go of state.waiting.splice(0)) go();
    },
    async stop() {
      for (const { client, bus } of pairs) { client.destroy(); bus.destroy(); }
      await new Promise((r) => server.close(r));
      fs.rmSync(folder, { recursive: true, force: true });
    },
  };
}

module.exports = { startBusProxy };
