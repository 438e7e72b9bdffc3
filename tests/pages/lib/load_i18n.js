// Loads src/i18n.js into a fresh script context with a small in-memory local storage, the
// way a page loads it: its names become globals of that context.
const fs = require('node:fs');
const path = require('node:path');
const vm = require('node:vm');
const { SRC_DIR } = require('./server');

const SOURCE = fs.readFileSync(path.join(SRC_DIR, 'i18n.js'), 'utf8');

function memoryStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  return {
    data,
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => data.set(k, String(v)),
    removeItem: (k) => data.delete(k),
  };
}

// `storage`: initial local storage entries, or 'unavailable' for a storage that throws.
function loadI18n(storage = {}) {
  const context = {};
  if (storage === 'unavailable') {
    Object.defineProperty(context, 'localStorage', {
      get() {
        throw new Error('SecurityError');
      },
    });
  } else {
    context.localStorage = memoryStorage(storage);
  }
  context.window = context;
  vm.createContext(context);
  vm.runInContext(SOURCE, context, { filename: 'i18n.js' });
  const run = (code) => vm.runInContext(code, context);
  return { context, run, storage: storage === 'unavailable' ? null : context.localStorage.data };
}

module.exports = { loadI18n };
