// Adds the sign-in start (autostart) calls to the core bridge, when it is present.
(function () {
  var w = window.__WEMPO__;
  if (!w) return;
  w.autostart_enable = function () { return w.__call('autostart:enable'); };
  w.autostart_disable = function () { return w.__call('autostart:disable'); };
  w.autostart_is_enabled = function () { return w.__call('autostart:is_enabled'); };
})();
