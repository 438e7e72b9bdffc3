'use strict';
// The desktop shell end to end: windows, policy, bridge, shared storage,
// close-to-hide and the single instance.
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');
const { startWempo } = require('./lib/harness');

const SOCKET = (runtimeDir) => path.join(runtimeDir, `com.drovane.app-${process.getuid()}.sock`);

// A foreign origin that counts what reaches it.
function foreignServer() {
  return new Promise((resolve) => {
    const hits = [];
    const srv = http.createServer((req, res) => {
      hits.push(req.url);
      res.writeHead(200, { 'content-type': 'text/javascript', 'access-control-allow-origin': '*' });
      res.end('window.__foreign = true;');
    });
    srv.listen(0, '127.0.0.1', () => resolve({ srv, hits, origin: `http://127.0.0.1:${srv.address().port}` }));
  });
}

test('windows, policy, bridge and shared storage', async () => {
  const foreign = await foreignServer();
  const app = await startWempo();
  try {
    // A normal start shows the settings window, centred at 1050 x 640; the
    // popup window exists and stays hidden.
    const main = await app.waitFor(async () => {
      const g = await app.windowGeometry('main');
      return g && g.mapped && g;
    }, { what: 'main shown' });
    const area = await app.workArea();
    assert.equal(main.width, 1050);
    assert.equal(main.height, 640);
    assert.ok(Math.abs(main.x - (area.x + (area.width - 1050) / 2)) <= 1, `x ${main.x}`);
    assert.ok(Math.abs(main.y - (area.y + (area.height - 640) / 2)) <= 1, `y ${main.y}`);
    const popup = await app.windowGeometry('popup');
    assert.ok(popup, 'the popup window exists');
    assert.equal(popup.mapped, false);
    assert.deepEqual([popup.width, popup.height], [336, 106]);

    // The popup's page starts loading only once the settings page has loaded.
    const mainLoaded = await app.evaluate('main',
      "performance.timeOrigin + performance.getEntriesByType('navigation')[0].loadEventEnd");
    const popupStarted = await app.evaluate('popup', 'performance.timeOrigin');
    assert.ok(popupStarted >= mainLoaded - 1, `popup page started ${(mainLoaded - popupStarted).toFixed(0)} ms before the main page had loaded`);

    assert.equal(await app.evaluate('main', 'window.__WEMPO__.get_app_version()'), '1.0.0');

    const outcome = (label, expr) => app.evaluate(label,
      `(${expr}).then(v => ({ ok: true, v }), e => ({ ok: false, e: String(e) }))`);
    const cases = [
      { label: 'main', expr: 'window.__WEMPO__.invoke_command("no_such_command", {})', ok: false, text: /not found/ },
      { label: 'popup', expr: 'window.__WEMPO__.invoke_command("no_such_command")', ok: false, text: /not found/ },
      { label: 'popup', expr: 'window.__WEMPO__.updater_check()', ok: false, text: /updater:check not allowed/ },
      { label: 'popup', expr: 'window.__WEMPO__.relaunch_app()', ok: false, text: /process:restart not allowed/ },
      { label: 'main', expr: 'window.__WEMPO__.exit_app(0)', ok: false, text: /process:exit not allowed/ },
      { label: 'main', expr: 'window.__WEMPO__.autostart_enable()', ok: false, text: /autostart:enable not allowed/ },
      { label: 'main', expr: 'window.__WEMPO__.open_url("https://example.org")', ok: false, text: /opener:open_url not allowed/ },
      { label: 'main', expr: 'window.__WEMPO__.listen_event("active-changed", () => {})', ok: true },
    ];
    for (const c of cases) {
      const r = await outcome(c.label, c.expr);
      assert.equal(r.ok, c.ok, `${c.label}: ${c.expr} -> ${JSON.stringify(r)}`);
      if (c.text) assert.match(r.e, c.text, c.expr);
    }
    // The settings page's check reaches the updater, which goes to the release endpoint: the test
    // machine has no route there, so the answer is the updater's own failure, not a refusal.
    const check = await outcome('main', 'window.__WEMPO__.updater_check()');
    assert.equal(check.ok, false);
    assert.match(check.e, /^updater: /);
    assert.doesNotMatch(check.e, /not allowed/);

    // The policy refuses another origin's script and connection; nothing reaches it.
    const refused = await app.evaluate('main', `new Promise((resolve) => {
      const seen = [];
      document.addEventListener('securitypolicyviolation', (e) => seen.push(e.violatedDirective));
      const s = document.createElement('script');
      s.src = '${foreign.origin}/x.js';
      s.onload = () => resolve({ script: 'loaded' });
      s.onerror = async () => {
        let connect = 'refused';
        try { await fetch('${foreign.origin}/y'); connect = 'connected'; } catch (_) {}
        setTimeout(() => resolve({ script: 'refused', connect, seen, foreign: !!window.__foreign }), 200);
      };
      document.head.appendChild(s);
    })`);
    assert.equal(refused.script, 'refused');
    assert.equal(refused.connect, 'refused');
    assert.equal(refused.foreign, false);
    assert.ok(refused.seen.some((d) => d.startsWith('script-src')), JSON.stringify(refused.seen));
    assert.ok(refused.seen.some((d) => d.startsWith('connect-src')), JSON.stringify(refused.seen));
    assert.deepEqual(foreign.hits, []);

    // Style attributes that a script writes take effect under the policy.
    assert.equal(await app.evaluate('main', `(() => {
      const d = document.createElement('div'); d.style.width = '37px'; document.body.appendChild(d);
      const w = getComputedStyle(d).width; d.remove(); return w; })()`), '37px');

    // Serving: fallbacks, the icon font behind its query, shared font bytes, content types.
    const served = await app.evaluate('main', `(async () => {
      // XMLHttpRequest: this engine's fetch() does not reach custom schemes.
      const xhr = (p) => new Promise((res, rej) => { const x = new XMLHttpRequest(); x.open('GET', p);
        x.responseType = 'arraybuffer'; x.onload = () => res(x); x.onerror = () => rej(new Error('xhr ' + p)); x.send(); });
      const get = async (p) => { const r = await xhr(p); const b = new Uint8Array(r.response);
        let h = 0; for (const x of b) h = (h * 31 + x) >>> 0;
        return { type: r.getResponseHeader('content-type'), size: b.length, hash: h,
                 head: new TextDecoder().decode(b.slice(0, 400)) }; };
      const paths = ['/', '/popup', '/no/such/page', '/vendor/tabler/fonts/tabler-icons.woff2?v2.47.0',
        '/vendor/fonts/plus-jakarta-sans-400-latin.woff2', '/vendor/fonts/plus-jakarta-sans-700-latin.woff2',
        '/vendor/fonts/dm-sans-400-latin-ext.woff2', '/vendor/fonts/dm-sans-500-latin-ext.woff2',
        '/assets/wempo-logo.png', '/audio/bubble.mp3', '/vendor/fonts/fonts.css', '/i18n.js'];
      const out = {}; for (const p of paths) out[p] = await get(p); return out; })()`);
    assert.match(served['/'].head, /<title>Wempo<\/title>/);
    assert.match(served['/'].head, /Content-Security-Policy/);
    assert.match(served['/popup'].head, /<title>Wempo Popup<\/title>/);
    assert.equal(served['/no/such/page'].hash, served['/'].hash);
    const icons = served['/vendor/tabler/fonts/tabler-icons.woff2?v2.47.0'];
    assert.equal(icons.size, fs.statSync(path.join(__dirname, '../../build/native/src/shell/qt/icons/fonts/tabler-icons.woff2')).size);
    const pj4 = served['/vendor/fonts/plus-jakarta-sans-400-latin.woff2'];
    const pj7 = served['/vendor/fonts/plus-jakarta-sans-700-latin.woff2'];
    assert.deepEqual([pj4.size, pj4.hash], [pj7.size, pj7.hash]);
    assert.equal(served['/vendor/fonts/dm-sans-400-latin-ext.woff2'].hash, served['/vendor/fonts/dm-sans-500-latin-ext.woff2'].hash);
    const types = {
      '/': /^text\/html/, '/vendor/fonts/plus-jakarta-sans-400-latin.woff2': /^font\/woff2$/,
      '/vendor/tabler/fonts/tabler-icons.woff2?v2.47.0': /^font\/woff2$/, '/assets/wempo-logo.png': /^image\/png$/,
      '/audio/bubble.mp3': /^audio\/mpeg$/, '/vendor/fonts/fonts.css': /^text\/css/, '/i18n.js': /^text\/javascript/,
    };
    for (const [p, re] of Object.entries(types)) assert.match(served[p].type, re, p);

    // One origin, one local storage.
    await app.evaluate('main', "localStorage.setItem('e2e_shared', 'from-main')");
    assert.equal(await app.evaluate('popup', "localStorage.getItem('e2e_shared')"), 'from-main');
  } finally {
    foreign.srv.close();
    await app.stop();
  }
});

test('closing main hides it; a second start shows it and ends with 0', async () => {
  let staleMode;
  const app = await startWempo({
    wm: true,
    // A socket left behind by a crashed copy must not block the start.
    prepare: (a) => {
      // A process that listens and dies without cleaning up leaves its socket file.
      execFileSync(process.execPath, ['-e',
        "require('net').createServer().listen(process.argv[1], () => process.exit(0))", SOCKET(a.runtimeDir)]);
      staleMode = fs.statSync(SOCKET(a.runtimeDir)).isSocket();
    },
  });
  try {
    assert.equal(staleMode, true);
    // Only this user can reach the running copy's socket.
    assert.equal(fs.statSync(SOCKET(app.runtimeDir)).mode & 0o077, 0);

    const shown = await app.waitFor(async () => {
      const g = await app.windowGeometry('main');
      return g && g.mapped && g;
    }, { what: 'main shown' });
    await app.evaluate('main', 'window.__e2e_marker = 42');
    await app.run('xdotool', ['windowactivate', '--sync', shown.id]);
    await app.run('xdotool', ['key', '--clearmodifiers', 'alt+F4']);
    await app.waitFor(async () => !(await app.windowGeometry('main')).mapped, { what: 'main hidden' });
    await new Promise((r) => setTimeout(r, 500));
    assert.equal(app.proc.exitCode, null, 'the program lives on');
    assert.equal(await app.evaluate('main', 'window.__e2e_marker'), 42, 'the page was not reloaded');

    for (const args of [[], ['--autostart']]) {
      if (args.length) {
        await app.run('xdotool', ['key', '--clearmodifiers', 'alt+F4']);
        await app.waitFor(async () => !(await app.windowGeometry('main')).mapped, { what: 'main hidden again' });
      }
      const second = await app.runSecond(args);
      assert.equal(second.code, 0, second.output);
      await app.waitFor(async () => (await app.windowGeometry('main')).mapped, { what: `main shown by a second start ${args}` });
    }
    assert.equal(await app.evaluate('main', 'window.__e2e_marker'), 42);
    assert.equal(app.proc.exitCode, null);
  } finally {
    await app.stop();
  }
});

test('without an X server it says so in one line and ends with code 1, whatever Qt is asked for', async () => {
  const { spawnSync } = require('node:child_process');
  const { executable } = require('./lib/harness');
  const env = { ...process.env };
  for (const k of ['DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM']) delete env[k];
  // A Wayland session without XWayland, where Qt is asked for Wayland (as desktops and users
  // set it for every program), gets the same line, naming XWayland, and never an abort.
  const wayland = { ...env, WAYLAND_DISPLAY: 'wayland-1999', QT_QPA_PLATFORM: 'wayland' };
  const cases = [
    { env, says: /DISPLAY is not set/ },
    { env: { ...env, DISPLAY: ':1999' }, says: /cannot open the X display ":1999"/ },
    { env: wayland, says: /XWayland/ },
    { env: { ...wayland, DISPLAY: ':1999' }, says: /cannot open the X display ":1999" of XWayland/ },
  ];
  for (const c of cases) {
    const r = spawnSync(executable(), [], { env: c.env, encoding: 'utf8', timeout: 20000 });
    const what = JSON.stringify([c.env.DISPLAY, c.env.WAYLAND_DISPLAY]);
    assert.equal(r.signal, null, `${what}: it ended by itself`);
    assert.equal(r.status, 1, `${what}: ${r.stderr}`);
    assert.match(r.stderr, /^Wempo needs a display: [^\n]*\n$/, what);
    assert.match(r.stderr, c.says, what);
  }
});
