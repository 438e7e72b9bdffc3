'use strict';
// Screenshots of the real program's settings window: PNG files in build/screenshots/,
// written by the end-to-end run for a person to look at (they are not compared by machine).
const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..', '..');
const DIR = process.env.WEMPO_SCREENSHOTS || path.join(ROOT, 'build', 'screenshots');

// Shows the settings window the way a user does when it is hidden in the tray: a second start.
async function showSettingsWindow(app) {
  const g = await app.windowGeometry('main');
  if (g && g.mapped) return g;
  const second = await app.runSecond([]);
  if (second.code !== 0) throw new Error(`a second start failed (${second.code}): ${second.output}`);
  return app.waitFor(async () => {
    const now = await app.windowGeometry('main');
    return now && now.mapped && now;
  }, { what: 'the settings window shown' });
}

// The icons in the settings page that the program's icon sheet has no rule for: they would
// show as nothing. Each is given as its classes. (A bare "ti" is a place an icon is put later.)
async function iconsWithoutRule(app) {
  return app.evaluate('main', `[...document.querySelectorAll('.ti[class*="ti-"]')]
    .filter((el) => !/^"\\S/.test(getComputedStyle(el, '::before').content))
    .map((el) => el.className)`);
}

// Writes build/screenshots/NAME.png from the settings page as drawn in its window, once its
// fonts are in and two frames have passed (so the last change is painted). Returns the path.
// Fails when an icon in the page has no rule in the icon sheet, before writing anything.
async function screenshot(app, name, { settle = 400 } = {}) {
  if (!/^[\w.-]+$/.test(name)) throw new Error(`bad screenshot name ${name}`);
  await showSettingsWindow(app);
  await app.evaluate('main', `document.fonts.ready.then(() => new Promise((r) =>
    requestAnimationFrame(() => requestAnimationFrame(() => r(true)))))`);
  if (settle > 0) await new Promise((r) => setTimeout(r, settle));
  const blank = await iconsWithoutRule(app);
  if (blank.length) throw new Error(`${name}: icons the icon sheet lacks: ${blank.join(', ')}`);
  const client = await app.cdp('main');
  const { data } = await client.Page.captureScreenshot({ format: 'png' });
  fs.mkdirSync(DIR, { recursive: true });
  const file = path.join(DIR, `${name}.png`);
  fs.writeFileSync(file, Buffer.from(data, 'base64'));
  return file;
}

module.exports = { screenshot, showSettingsWindow, iconsWithoutRule, SCREENSHOT_DIR: DIR };
