'use strict';
// Records what the native side hands the popup page: every showPopup call with
// its PopupData and the size and look set just before it, and when the popup
// window was seen mapped and unmapped again.
const { waitFor } = require('./harness');

const INSTALL = `(() => {
  if (window.__wempoSeen) return true;
  window.__wempoSeen = [];
  const show = window.showPopup;
  window.showPopup = function (data) {
    window.__wempoSeen.push({ data, size: document.body.dataset.size,
                              dark: document.body.classList.contains('dark') });
    return show.apply(this, arguments);
  };
  return true;
})()`;

async function watchPopups(app) {
  await app.evaluate('popup', INSTALL);
  return {
    seen: () => app.evaluate('popup', 'window.__wempoSeen'),
    // Waits for the popup window to be mapped and unmapped again; returns its
    // geometry while shown and how long it stayed mapped, in ms.
    async nextShowing({ timeout = 30000 } = {}) {
      const shown = await waitFor(async () => {
        const g = await app.windowGeometry('popup');
        return g && g.mapped ? g : null;
      }, { timeout, interval: 100, what: 'the popup window' });
      const mappedAt = Date.now();
      await waitFor(async () => {
        const g = await app.windowGeometry('popup');
        return g && !g.mapped;
      }, { timeout: 20000, interval: 100, what: 'the popup hidden again' });
      return { geometry: shown, shownMs: Date.now() - mappedAt };
    },
  };
}

module.exports = { watchPopups };
