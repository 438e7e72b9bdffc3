// Loads the shell's bridge scripts (native/src/shell/bridge) into a blank page the way the shell
// injects them before any page script: the core bridge as the body of one function right after
// the web-channel client, then the additions. The client here stands in for qwebchannel.js: its
// `wempo` object records every request in window.__requests, and window.__shell lets the test
// make the channel ready, answer requests, emit events and send progress, as the shell would.
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const BRIDGE_DIR = path.resolve(__dirname, '..', '..', '..', 'native', 'src', 'shell', 'bridge');
const ADDITIONS = ['autostart', 'opener', 'process', 'updater'];
const PAGE_URL = 'http://wempo.test/';

// A bridge file's text as the program carries it: without the `//` lines it opens with.
function bridgeScript(name) {
  return fs.readFileSync(path.join(BRIDGE_DIR, `${name}.js`), 'utf8').replace(/^(\/\/[^\n]*\n)+/, '');
}

// The web-channel client's one use by the core bridge: new QWebChannel(transport, ready).
const CHANNEL_CLIENT = 'function QWebChannel(transport, ready) { transport.connect(ready); }';

// The joined source, in the shell's form (see QtShell::build), for a program built for
// `platform`.
function injectedSource(names, platform) {
  let source = '';
  for (const name of names) {
    if (name === 'core') {
      source += `(function (platform) {\n${CHANNEL_CLIENT}\n${bridgeScript('core')}\n})(${JSON.stringify(platform)});\n`;
    } else {
      source += bridgeScript(name);
    }
  }
  return source;
}

// The shell's side of the channel, in the page before the bridge scripts.
function installShellStandIn() {
  window.__requests = [];
  const connections = { replied: [], emitted: [], progress: [] };
  const signal = (name) => ({ connect: (fn) => connections[name].push(fn) });
  const wempo = {
    request: (id, operation, name, text) => window.__requests.push([id, operation, name, text]),
    replied: signal('replied'),
    emitted: signal('emitted'),
    progress: signal('progress'),
  };
  let ready = null;
  window.__shell = {
    channels: 0,
    transport: {
      connect(fn) {
        window.__shell.channels += 1;
        ready = fn;
      },
    },
    // Makes qt.webChannelTransport appear, as the shell's web channel does some time after
    // the document is made.
    offerTransport: () => {
      window.qt = { webChannelTransport: window.__shell.transport };
    },
    // Ends the channel's handshake: the client hands the bridge its objects.
    open: () => ready({ objects: { wempo } }),
    reply: (id, ok, text) => connections.replied.forEach((fn) => fn(id, ok, text)),
    emit: (name, text) => connections.emitted.forEach((fn) => fn(name, text)),
    progress: (channel, text) => connections.progress.forEach((fn) => fn(channel, text)),
  };
}

async function startBridgePages() {
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
  });
  const contexts = new Set();

  // A blank page with the named bridge scripts, in that order (default: all, as the shell
  // injects them), of a program built for `platform`. The channel is not ready until the
  // test calls `ready()`.
  async function open(names = ['core', ...ADDITIONS], { platform = 'linux' } = {}) {
    const context = await browser.newContext();
    contexts.add(context);
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (err) => errors.push(String(err)));
    await page.route(PAGE_URL, (route) =>
      route.fulfill({ contentType: 'text/html', body: '<!doctype html><title>bridge</title>' }),
    );
    await page.addInitScript(installShellStandIn);
    await page.addInitScript({ content: injectedSource(names, platform) });
    await page.goto(PAGE_URL);
    return {
      page,
      errors,
      requests: () => page.evaluate(() => window.__requests),
      // The transport appears, the core bridge finds it on its next look, and the channel opens.
      async ready() {
        await page.evaluate(() => window.__shell.offerTransport());
        await page.waitForFunction(() => window.__shell.channels > 0);
        await page.evaluate(() => window.__shell.open());
      },
      close: async () => {
        contexts.delete(context);
        await context.close();
      },
    };
  }

  return {
    open,
    async stop() {
      for (const c of contexts) await c.close().catch(() => {});
      await browser.close().catch(() => {});
    },
  };
}

module.exports = { startBridgePages, ADDITIONS };
