'use strict';
// The settings window stays on its page: whatever a page does to go elsewhere,
// the window keeps the program's own page, nothing reaches another origin, and
// no window opens.
const test = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const { startWempo } = require('./lib/harness');

// A foreign origin that notes every request that reaches it.
function foreignServer() {
  return new Promise((resolve) => {
    const hits = [];
    const srv = http.createServer((req, res) => {
      hits.push(`${req.method} ${req.url}`);
      res.writeHead(200, { 'content-type': 'text/html' });
      res.end('<!doctype html><title>elsewhere</title>');
    });
    srv.listen(0, '127.0.0.1', () => resolve({ srv, hits, origin: `http://127.0.0.1:${srv.address().port}` }));
  });
}

test('the four ways off the page, and a new window, leave the window on its page', { timeout: 120000 }, async () => {
  const foreign = await foreignServer();
  const app = await startWempo();
  try {
    const ways = {
      'location.href to http': `location.href = '${foreign.origin}/href?data=secret'`,
      'a form post': `(() => {
        const f = document.createElement('form');
        f.method = 'post';
        f.action = '${foreign.origin}/form';
        const i = document.createElement('input');
        i.name = 'data'; i.value = 'secret';
        f.appendChild(i);
        document.body.appendChild(f);
        f.submit();
      })()`,
      'an injected refresh element': `(() => {
        const m = document.createElement('meta');
        m.httpEquiv = 'refresh';
        m.content = '0;url=${foreign.origin}/refresh';
        document.head.appendChild(m);
      })()`,
      'another host of our scheme': "location.href = 'wempo://otherhost/index.html'",
      'a new window': `String(window.open('${foreign.origin}/open'))`,
    };
    const pagesBefore = (await app.targets()).filter((t) => t.type === 'page').length;
    const problems = [];
    for (const [way, script] of Object.entries(ways)) {
      foreign.hits.length = 0;
      await app.evaluate('main', 'window.__e2e_marker = 42');
      await app.evaluate('main', script);
      // Give a navigation every chance to happen: it would reach the foreign
      // server or change the page's address within this time.
      const left = await app.waitFor(async () => {
        if (foreign.hits.length) return `the foreign server saw ${foreign.hits.join(', ')}`;
        const targets = await app.targets();
        const off = targets.find((t) => t.type === 'page' && !String(t.url).startsWith('wempo://localhost/'));
        return off ? `a page went to ${off.url}` : null;
      }, { timeout: 3000, what: 'a navigation' }).catch(() => null);
      const state = await app.evaluate('main', '[location.href, window.__e2e_marker, !!window.__WEMPO__]')
        .catch((e) => [String(e)]);
      if (left || JSON.stringify(state) !== JSON.stringify(['wempo://localhost/index.html', 42, true])) {
        problems.push(`${way}: ${left || 'page replaced'} (${JSON.stringify(state)})`);
        // Back to the page, so the next way starts from it.
        const back = await (async () => {
          const client = await app.cdp('main');
          await client.Page.navigate({ url: 'wempo://localhost/index.html' });
          await app.waitFor(() => app.evaluate('main', "document.readyState === 'complete' && !!window.__WEMPO__"),
                            { what: 'the page back' });
        })().then(() => true, (e) => { problems.push(`after ${way}: ${e.message}`); return false; });
        if (!back) break;
      }
    }
    assert.deepEqual(problems, []);
    assert.equal((await app.targets()).filter((t) => t.type === 'page').length, pagesBefore, 'no window opened');
    // The page still reaches the program.
    assert.equal(await app.evaluate('main', "window.__WEMPO__.invoke_command('is_active', {})"), false);
  } finally {
    await app.stop();
    foreign.srv.close();
  }
});
