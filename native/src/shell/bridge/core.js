// The core bridge: window.__WEMPO__ (invoke_command, listen_event, get_app_version) over the
// web channel's `wempo` object; calls made before the channel is ready wait in a queue. Its
// `platform` ("linux", "windows") names the system the program is built for, at once.
// The shell runs this file as the body of one function, right after qwebchannel.js: hence the
// indent, `QWebChannel` in scope, the function's `platform` argument, and the `return` when a
// bridge is already there.
// The leading `//` lines of each bridge file are notes for its reader, left out of the program.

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
  Object.defineProperty(api, 'platform', { value: platform, enumerable: true });
  Object.defineProperty(api, '__call', { value: call });
  Object.defineProperty(api, '__progress', {
    value: function (onEvent) {
      var id = nextChannel++;
      progress[id] = onEvent;
      return id;
    }
  });
  Object.defineProperty(window, '__WEMPO__', { value: api, enumerable: false });
