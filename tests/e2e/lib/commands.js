'use strict';
// Commands run in the real program's settings page, and the data files they leave.
const fs = require('node:fs');

// Runs one command in the settings page; resolves to {ok, value} or {ok:false, error}.
function invoke(app, name, args = {}) {
  const call = `window.__WEMPO__.invoke_command(${JSON.stringify(name)}, ${JSON.stringify(args)})` +
    '.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error: String(error) }))';
  return app.evaluate('main', call);
}

// A data file's record, or null when it is missing or not JSON.
function readJson(file) {
  try { return JSON.parse(fs.readFileSync(file, 'utf8')); } catch (_) { return null; }
}

module.exports = { invoke, readJson };
