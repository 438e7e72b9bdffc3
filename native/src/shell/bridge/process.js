// Adds restarting and quitting the program to the core bridge, when it is present.
(function () {
  var w = window.__WEMPO__;
  if (!w) return;
  w.relaunch_app = function () { return w.__call('process:restart'); };
  w.exit_app = function (code) { return w.__call('process:exit', '', { code: code | 0 }); };
})();
