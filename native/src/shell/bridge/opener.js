// Adds opening a web address in the user's browser to the core bridge, when it is present.
(function () {
  var w = window.__WEMPO__;
  if (!w) return;
  w.open_url = function (url) { return w.__call('opener:open_url', '', { url: String(url) }); };
})();
