// Opens the settings page (index.html at the window's 1050 x 640) with a fake bridge that
// records every call, answers each command from a table the test controls, and lets the
// test emit the two tray events.
const { startPages } = require('./pages');

const WINDOW = { width: 1050, height: 640 };

// What the native side answers when a test says nothing else: a first start with no settings
// file, reminders stopped, autostart off, no timers, no snoozes, no do-not-disturb.
const DEFAULT_REPLIES = {
  get_saved_settings: '',
  is_active: false,
  get_autostart: false,
  get_timers: {},
  get_snoozed_reminders: [],
  get_dnd_remaining: 0,
  get_tracking: { today: '', days: {} },
  get_popup_position: 'top-right',
};

// Runs in the page before any of its scripts. `config.replies` maps a command name to its
// reply: a value, or { reject: "text" } for a rejection. Commands not in the table answer null.
// window.__replies may be changed later from the test; window.__emit(name, payload) delivers
// an event to every handler registered for it.
function installSettingsBridge(config) {
  window.__bridgeCalls = [];
  window.__cspViolations = [];
  window.__replies = Object.assign({}, config.defaults, config.replies || {});
  window.__listeners = {};
  document.addEventListener('securitypolicyviolation', (e) => {
    window.__cspViolations.push(`${e.violatedDirective} ${e.blockedURI}`);
  });
  function answer(name) {
    const has = Object.prototype.hasOwnProperty.call(window.__replies, name);
    const reply = has ? window.__replies[name] : null;
    if (reply && typeof reply === 'object' && Object.prototype.hasOwnProperty.call(reply, 'reject')) {
      return Promise.reject(reply.reject);
    }
    return Promise.resolve(reply === undefined ? null : JSON.parse(JSON.stringify(reply)));
  }
  function record(name, args) {
    window.__bridgeCalls.push({ name, args: JSON.parse(JSON.stringify(args === undefined ? null : args)) });
  }
  window.__emit = (name, payload) => {
    const handlers = window.__listeners[name] || [];
    handlers.forEach((h, i) => h({ event: name, id: i + 1, payload }));
    return handlers.length;
  };
  window.__WEMPO__ = {
    invoke_command(name, args) {
      record(name, args);
      return answer(name);
    },
    listen_event(name, handler) {
      record('listen:' + name, null);
      const key = 'listen:' + name;
      if (window.__replies[key] && window.__replies[key].reject) return Promise.reject(window.__replies[key].reject);
      (window.__listeners[name] = window.__listeners[name] || []).push(handler);
      return Promise.resolve(() => {});
    },
    get_app_version() {
      record('app:version', null);
      return answer('app:version');
    },
    updater_check() {
      record('updater:check', null);
      return answer('updater:check');
    },
    updater_download_and_install(offer, onEvent) {
      record('updater:download_and_install', offer === undefined ? null : offer);
      window.__updaterProgress = onEvent;
      return answer('updater:download_and_install');
    },
    relaunch_app() {
      record('process:restart', null);
      return answer('process:restart');
    },
  };
  Object.defineProperty(window.__WEMPO__, 'platform', { value: config.platform, enumerable: true });
}

// Opens index.html; `replies` overrides DEFAULT_REPLIES, `storage` seeds local storage,
// `clock` installs a controllable clock (see pages.js), `viewport` overrides the window size,
// `scale` is the device pixel ratio, `platform` the system the bridge names (as a Linux build's).
async function openSettings(pages, { replies = {}, storage = {}, clock = false, viewport = WINDOW, scale = 1,
                                     platform = 'linux' } = {}) {
  const handle = await pages.open('index.html', {
    viewport,
    scale,
    clock,
    storage,
    bridge: { script: installSettingsBridge, arg: { defaults: DEFAULT_REPLIES, replies, platform } },
  });
  const { page } = handle;
  return Object.assign(handle, {
    setReply: (name, value) => page.evaluate(([n, v]) => { window.__replies[n] = v; }, [name, value]),
    emit: (name, payload) => page.evaluate(([n, p]) => window.__emit(n, p), [name, payload]),
    commandNames: () => page.evaluate(() => window.__bridgeCalls.map((c) => c.name)),
  });
}

module.exports = { startPages, openSettings, DEFAULT_REPLIES, WINDOW };
