// The scripts that the shell puts into every page before the page's own
// scripts. The core bridge runs inside the shell's wrapper, right after the
// web-channel client library, so `QWebChannel` is in scope there; each of the
// other four attaches itself only when the core bridge is present.
#include "shell/app_context.h"

namespace wempo {
namespace {

const char* const kCoreBridge = R"JS(
  if (window.__WEMPO__) return;
  var bridge = null, queue = [], nextId = 1, waiting = {};
  var listeners = {}, nextListener = 1, progress = {}, nextChannel = 1;

  function call(operation, name, args) {
    return new Promise(function (resolve, reject) {
      var text;
      try {
        text = args === undefined || args === null ? '{}' : JSON.stringify(args);
      } catch (e) {
        reject(String(e));
        return;
      }
      var id = nextId++;
      waiting[id] = { resolve: resolve, reject: reject };
      var request = [id, operation, name || '', text];
      if (bridge) bridge.request.apply(bridge, request);
      else queue.push(request);
    });
  }

  function parse(text) {
    try { return JSON.parse(text); } catch (e) { return null; }
  }

  function connect() {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
      setTimeout(connect, 5);
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var b = channel.objects.wempo;
      b.replied.connect(function (id, ok, text) {
        var w = waiting[id];
        if (!w) return;
        delete waiting[id];
        if (ok) w.resolve(parse(text));
        else w.reject(text);
      });
      b.emitted.connect(function (name, text) {
        var handlers = listeners[name];
        if (!handlers) return;
        var payload = parse(text);
        Object.keys(handlers).forEach(function (key) {
          try {
            handlers[key]({ event: name, id: Number(key), payload: payload });
          } catch (e) {
            setTimeout(function () { throw e; });
          }
        });
      });
      b.progress.connect(function (channelId, text) {
        var onEvent = progress[channelId];
        if (onEvent) onEvent(parse(text));
      });
      bridge = b;
      queue.splice(0).forEach(function (request) { bridge.request.apply(bridge, request); });
    });
  }
  connect();

  var api = {
    invoke_command: function (name, args) { return call('command', name, args); },
    listen_event: function (name, handler) {
      return call('event:listen', name).then(function () {
        var id = nextListener++;
        (listeners[name] = listeners[name] || {})[id] = handler;
        return function unlisten() {
          if (listeners[name]) delete listeners[name][id];
        };
      });
    },
    get_app_version: function () { return call('app:version'); }
  };
  Object.defineProperty(api, '__call', { value: call });
  Object.defineProperty(api, '__progress', {
    value: function (onEvent) {
      var id = nextChannel++;
      progress[id] = onEvent;
      return id;
    }
  });
  Object.defineProperty(window, '__WEMPO__', { value: api, enumerable: false });
)JS";

const char* const kAutostartBridge = R"JS((function () {
  var w = window.__WEMPO__;
  if (!w) return;
  w.autostart_enable = function () { return w.__call('autostart:enable'); };
  w.autostart_disable = function () { return w.__call('autostart:disable'); };
  w.autostart_is_enabled = function () { return w.__call('autostart:is_enabled'); };
})();
)JS";

const char* const kOpenerBridge = R"JS((function () {
  var w = window.__WEMPO__;
  if (!w) return;
  w.open_url = function (url) { return w.__call('opener:open_url', '', { url: String(url) }); };
})();
)JS";

const char* const kProcessBridge = R"JS((function () {
  var w = window.__WEMPO__;
  if (!w) return;
  w.relaunch_app = function () { return w.__call('process:restart'); };
  w.exit_app = function (code) { return w.__call('process:exit', '', { code: code | 0 }); };
})();
)JS";

const char* const kUpdaterBridge = R"JS((function () {
  var w = window.__WEMPO__;
  if (!w) return;
  w.updater_check = function () { return w.__call('updater:check'); };
  w.updater_download_and_install = function (offer, onEvent) {
    var channel = w.__progress(typeof onEvent === 'function' ? onEvent : function () {});
    return w.__call('updater:download_and_install', '', { offer: offer === undefined ? null : offer,
                                                          channel: channel });
  };
})();
)JS";

}  // namespace

std::vector<std::string> bridge_script_texts() {
    return {kCoreBridge, kAutostartBridge, kOpenerBridge, kProcessBridge, kUpdaterBridge};
}

}  // namespace wempo
