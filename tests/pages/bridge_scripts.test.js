// The bridge scripts the shell injects into every page (native/src/shell/bridge), run against a
// stand-in for the shell's side of the web channel: what each call sends, the queue of calls
// made before the channel is ready, how replies and refusals settle the calls, the events and
// the update progress, and the additions' need of the core bridge.
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { startBridgePages, ADDITIONS } = require('./lib/bridge_scripts');

let env;
before(async () => {
  env = await startBridgePages();
});
after(async () => {
  await env.stop();
});

// Starts a call of window.__WEMPO__ and keeps its outcome in window.__outcomes[key] once it settles.
function start(page, key, fn, args = []) {
  return page.evaluate(
    ([k, f, a]) => {
      window.__outcomes = window.__outcomes || {};
      window.__outcomes[k] = 'pending';
      window.__WEMPO__[f](...a).then(
        (value) => (window.__outcomes[k] = { value }),
        (error) => (window.__outcomes[k] = { error }),
      );
    },
    [key, fn, args],
  );
}
const outcomes = (page) => page.evaluate(() => window.__outcomes);

// Each call of the bridge and the request it sends: [operation, name, arguments as JSON].
const CALLS = [
  ['invoke_command', ['get_timers'], ['command', 'get_timers', '{}']],
  ['invoke_command', ['is_active', null], ['command', 'is_active', '{}']],
  [
    'invoke_command',
    ['set_interval', { name: 'water', interval: 120 }],
    ['command', 'set_interval', '{"name":"water","interval":120}'],
  ],
  ['invoke_command', ['save', { text: 'Één "quote"', list: [1, null] }], ['command', 'save', '{"text":"Één \\"quote\\"","list":[1,null]}']],
  ['get_app_version', [], ['app:version', '', '{}']],
  ['autostart_enable', [], ['autostart:enable', '', '{}']],
  ['autostart_disable', [], ['autostart:disable', '', '{}']],
  ['autostart_is_enabled', [], ['autostart:is_enabled', '', '{}']],
  ['open_url', ['https://drovane.com/wempo'], ['opener:open_url', '', '{"url":"https://drovane.com/wempo"}']],
  ['open_url', [42], ['opener:open_url', '', '{"url":"42"}']],
  ['relaunch_app', [], ['process:restart', '', '{}']],
  ['exit_app', [], ['process:exit', '', '{"code":0}']],
  ['exit_app', ['3'], ['process:exit', '', '{"code":3}']],
  ['exit_app', [2.9], ['process:exit', '', '{"code":2}']],
  ['updater_check', [], ['updater:check', '', '{}']],
  [
    'updater_download_and_install',
    [{ version: '1.1.0' }],
    ['updater:download_and_install', '', '{"offer":{"version":"1.1.0"},"channel":1}'],
  ],
  ['updater_download_and_install', [], ['updater:download_and_install', '', '{"offer":null,"channel":2}']],
];

test('calls made before the channel is ready wait, go to the shell in order once it is, and settle by their own ids', async () => {
  const p = await env.open();
  try {
    for (const [i, [fn, args]] of CALLS.entries()) await start(p.page, i, fn, args);
    assert.deepEqual(await p.requests(), [], 'nothing is sent before the transport is there');

    await p.page.evaluate(() => window.__shell.offerTransport());
    await p.page.waitForFunction(() => window.__shell.channels > 0);
    assert.deepEqual(await p.requests(), [], 'nor while the channel is still opening');

    await p.page.evaluate(() => window.__shell.open());
    assert.deepEqual(
      await p.requests(),
      CALLS.map(([, , request], i) => [i + 1, ...request]),
    );

    // A call once the channel is open goes at once.
    const sent = await p.page.evaluate(() => {
      window.__WEMPO__.invoke_command('get_dnd_remaining');
      return window.__requests.at(-1);
    });
    assert.deepEqual(sent, [CALLS.length + 1, 'command', 'get_dnd_remaining', '{}']);

    // Answered last first, each call gets the answer to its own request.
    await p.page.evaluate((n) => {
      for (let id = n; id >= 1; id--) window.__shell.reply(id, true, JSON.stringify({ id }));
    }, CALLS.length + 1);
    await p.page.waitForFunction(() => Object.values(window.__outcomes).every((o) => o !== 'pending'));
    const expected = Object.fromEntries(CALLS.map((_, i) => [i, { value: { id: i + 1 } }]));
    assert.deepEqual(await outcomes(p.page), expected);
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

test('the bridge names the system the program is built for from the start, read-only, and sends nothing for it', async () => {
  for (const platform of ['linux', 'windows']) {
    const p = await env.open(undefined, { platform });
    try {
      const seen = () => p.page.evaluate(() => {
        const bridge = window.__WEMPO__;
        bridge.platform = 'changed';
        return { platform: bridge.platform, listed: Object.keys(bridge).includes('platform') };
      });
      assert.deepEqual(await seen(), { platform, listed: true }, `${platform}, before the channel is ready`);
      await p.ready();
      assert.deepEqual(await seen(), { platform, listed: true }, `${platform}, once it is`);
      assert.deepEqual(await p.requests(), []);
      assert.deepEqual(p.errors, []);
    } finally {
      await p.close();
    }
  }
});

test('a refusal rejects with the shell\'s text as it stands, an answer that is not JSON is null, stray answers change nothing', async () => {
  // [ok, the shell's text, the call's outcome]
  const CASES = [
    [true, '{"a":[1,"x"],"b":true}', { value: { a: [1, 'x'], b: true } }],
    [true, 'null', { value: null }],
    [true, '7', { value: 7 }],
    [true, 'not json', { value: null }],
    [true, '', { value: null }],
    [false, 'process:exit not allowed on window main', { error: 'process:exit not allowed on window main' }],
    [false, 'updater: download_and_install needs an update offer', { error: 'updater: download_and_install needs an update offer' }],
    [false, '{"looks":"like json"}', { error: '{"looks":"like json"}' }],
    [false, '', { error: '' }],
  ];
  const p = await env.open();
  try {
    await p.ready();
    for (const [i] of CASES.entries()) await start(p.page, i, 'invoke_command', [`call_${i}`]);
    await p.page.evaluate((cases) => {
      cases.forEach(([ok, text], i) => window.__shell.reply(i + 1, ok, text));
      // A second answer to a settled call, and one to a call never made.
      window.__shell.reply(1, false, 'too late');
      window.__shell.reply(999, true, '1');
    }, CASES);
    await p.page.waitForFunction(() => Object.values(window.__outcomes).every((o) => o !== 'pending'));
    assert.deepEqual(await outcomes(p.page), Object.fromEntries(CASES.map(([, , outcome], i) => [i, outcome])));

    // Arguments that JSON cannot write reject at once, send nothing and use no id.
    const refused = await p.page.evaluate(async () => {
      const circular = {};
      circular.self = circular;
      const results = [];
      for (const args of [{ n: 1n }, circular]) {
        results.push(await window.__WEMPO__.invoke_command('bad', args).then(() => 'resolved', (e) => e));
      }
      window.__WEMPO__.invoke_command('next');
      return { results, last: window.__requests.at(-1) };
    });
    assert.equal(refused.results.length, 2);
    for (const error of refused.results) assert.match(error, /^TypeError: /);
    assert.deepEqual(refused.last, [CASES.length + 1, 'command', 'next', '{}']);
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

test('events reach every handler of their name from the shell\'s yes until it unlistens; a refused listen keeps none', async () => {
  const p = await env.open();
  try {
    await p.ready();
    await p.page.evaluate(() => {
      window.__seen = [];
      window.__unlisten = {};
      const listen = (key, name, handler) =>
        window.__WEMPO__.listen_event(name, handler).then(
          (unlisten) => (window.__unlisten[key] = unlisten),
          (error) => (window.__unlisten[key] = { error }),
        );
      listen('first', 'active-changed', (e) => {
        window.__seen.push(['first', e]);
        if (e.payload === 'throw') throw new Error('a handler failed');
      });
      listen('second', 'active-changed', (e) => window.__seen.push(['second', e]));
      listen('dnd', 'dnd-changed', (e) => window.__seen.push(['dnd', e]));
      listen('refused', 'no-such-event', (e) => window.__seen.push(['refused', e]));
    });
    assert.deepEqual(await p.requests(), [
      [1, 'event:listen', 'active-changed', '{}'],
      [2, 'event:listen', 'active-changed', '{}'],
      [3, 'event:listen', 'dnd-changed', '{}'],
      [4, 'event:listen', 'no-such-event', '{}'],
    ]);

    // Before the shell has said yes, an event reaches nobody.
    await p.page.evaluate(() => window.__shell.emit('active-changed', 'true'));
    await p.page.evaluate(() => {
      [1, 2, 3].forEach((id) => window.__shell.reply(id, true, 'null'));
      window.__shell.reply(4, false, 'event:listen not allowed on window main');
    });
    await p.page.waitForFunction(() => Object.keys(window.__unlisten).length === 4);
    assert.deepEqual(await p.page.evaluate(() => window.__unlisten.refused), {
      error: 'event:listen not allowed on window main',
    });

    const seenAfter = (emits) =>
      p.page.evaluate((list) => {
        window.__seen = [];
        list.forEach(([name, text]) => window.__shell.emit(name, text));
        return window.__seen;
      }, emits);
    assert.deepEqual(
      await seenAfter([
        ['active-changed', 'false'],
        ['dnd-changed', '30'],
        ['dnd-changed', 'not json'],
        ['no-such-event', '1'],
        ['other', '1'],
      ]),
      [
        ['first', { event: 'active-changed', id: 1, payload: false }],
        ['second', { event: 'active-changed', id: 2, payload: false }],
        ['dnd', { event: 'dnd-changed', id: 3, payload: 30 }],
        ['dnd', { event: 'dnd-changed', id: 3, payload: null }],
      ],
    );

    // A handler that throws does not keep the event from the next; its error surfaces on its own.
    const failed = p.page.waitForEvent('pageerror');
    assert.deepEqual(await seenAfter([['active-changed', '"throw"']]), [
      ['first', { event: 'active-changed', id: 1, payload: 'throw' }],
      ['second', { event: 'active-changed', id: 2, payload: 'throw' }],
    ]);
    await failed;
    assert.deepEqual(p.errors, ['Error: a handler failed']);

    // Unlistening ends one handler (twice is harmless) and leaves the others.
    await p.page.evaluate(() => {
      window.__unlisten.first();
      window.__unlisten.first();
      window.__unlisten.dnd();
    });
    assert.deepEqual(await seenAfter([['active-changed', 'true'], ['dnd-changed', '5']]), [
      ['second', { event: 'active-changed', id: 2, payload: true }],
    ]);
  } finally {
    await p.close();
  }
});

test('update progress reaches the handler of its own download only', async () => {
  const p = await env.open();
  try {
    await p.ready();
    const seen = await p.page.evaluate(() => {
      const seen = [];
      const w = window.__WEMPO__;
      w.updater_download_and_install({ version: '1.1.0' }, (e) => seen.push(['first', e]));
      w.updater_download_and_install({ version: '1.2.0' }, 'not a function');
      w.updater_download_and_install({ version: '1.3.0' }, (e) => seen.push(['third', e]));
      window.__shell.progress(1, '{"event":"Started","data":{"contentLength":100}}');
      window.__shell.progress(2, '{"event":"Progress"}');
      window.__shell.progress(3, 'not json');
      window.__shell.progress(4, '{}');
      window.__shell.progress(1, '{"event":"Finished"}');
      return seen;
    });
    assert.deepEqual(seen, [
      ['first', { event: 'Started', data: { contentLength: 100 } }],
      ['third', null],
      ['first', { event: 'Finished' }],
    ]);
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});

test('each addition attaches only to a core bridge, and a second core bridge adds nothing', async () => {
  for (const name of ADDITIONS) {
    const p = await env.open([name]);
    try {
      assert.equal(await p.page.evaluate(() => typeof window.__WEMPO__), 'undefined', name);
      assert.deepEqual(p.errors, [], name);
    } finally {
      await p.close();
    }
  }

  const p = await env.open(['core', ...ADDITIONS, 'core', ...ADDITIONS]);
  try {
    const made = await p.page.evaluate(() => ({
      api: Object.keys(window.__WEMPO__).sort(),
      hidden: ['__call', '__progress'].every((k) => typeof window.__WEMPO__[k] === 'function'),
      onWindow: Object.keys(window).includes('__WEMPO__'),
      writable: (() => {
        const api = window.__WEMPO__;
        window.__WEMPO__ = {};
        return window.__WEMPO__ !== api;
      })(),
    }));
    assert.deepEqual(made, {
      api: [
        'autostart_disable',
        'autostart_enable',
        'autostart_is_enabled',
        'exit_app',
        'get_app_version',
        'invoke_command',
        'listen_event',
        'open_url',
        'platform',
        'relaunch_app',
        'updater_check',
        'updater_download_and_install',
      ],
      hidden: true,
      onWindow: false,
      writable: false,
    });
    await p.ready();
    await p.page.evaluate(() => {
      window.__WEMPO__.invoke_command('is_active');
    });
    assert.deepEqual(await p.page.evaluate(() => window.__shell.channels), 1);
    assert.deepEqual(await p.requests(), [[1, 'command', 'is_active', '{}']]);
    assert.deepEqual(p.errors, []);
  } finally {
    await p.close();
  }
});
