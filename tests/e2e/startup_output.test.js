'use strict';
// What a start prints on the error stream: nothing of the web engine's
// start-up notices by default, and its context report when the user's own
// logging rules ask for it.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startWempo } = require('./lib/harness');

const NOTICES = ['Init Parameters', 'QSG RHI Backend', 'Sandboxing disabled by user.',
                 'Cannot create platform OpenGL context', 'No suitable graphics backend found'];

async function outputOfAStart(env) {
  const app = await startWempo({ env });
  try {
    await new Promise((r) => setTimeout(r, 1000));
    return app.output;
  } finally {
    await app.stop();
  }
}

test('a normal start keeps the start-up notices off; the user\'s logging rules bring them back',
     { timeout: 120000 }, async () => {
  const quiet = await outputOfAStart({});
  for (const notice of NOTICES) assert.ok(!quiet.includes(notice), `"${notice}" in:\n${quiet}`);

  const asked = await outputOfAStart({ QT_LOGGING_RULES: 'qt.webenginecontext.info=true' });
  assert.match(asked, /Init Parameters/);
  assert.match(asked, /QSG RHI Backend/);
});
