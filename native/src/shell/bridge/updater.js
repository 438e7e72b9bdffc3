// Adds the update check and the download-and-install with its progress events to the core
// bridge, when it is present.
(function () {
  var w = window.__WEMPO__;
  if (!w) return;
  w.updater_check = function () { return w.__call('updater:check'); };
  w.updater_download_and_install = function (offer, onEvent) {
    var channel = w.__progress(typeof onEvent === 'function' ? onEvent : function () {});
    return w.__call('updater:download_and_install', '', { offer: offer === undefined ? null : offer,
                                                          channel: channel });
  };
})();
