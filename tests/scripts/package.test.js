'use strict';
// The packages as a user gets them: CPack's .deb and .tar.gz from the build
// tree, lintian over the .deb, and the .deb unpacked into a scratch root whose
// menu entry, icons and AppStream file are checked and whose executable is
// started from there under Xvfb on a private bus, serves its pages, writes a
// sign-in entry that points at itself, and quits from the tray with code 0.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { startWempo, waitFor } = require('../e2e/lib/harness');

const ROOT = path.resolve(__dirname, '..', '..');
const BUILD = path.join(ROOT, 'build');
const ID = 'com.drovane.app';

function sh(cmd, args, opts = {}) {
  const r = spawnSync(cmd, args, { encoding: 'utf8', ...opts });
  return { code: r.status, out: `${r.stdout || ''}${r.stderr || ''}` };
}

// Key=value pairs of a desktop entry's main group.
function desktopEntry(text) {
  const keys = {};
  let group = null;
  for (const line of text.split('\n')) {
    const g = line.match(/^\[(.*)\]$/);
    if (g) { group = g[1]; continue; }
    const kv = line.match(/^([A-Za-z0-9-]+)=(.*)$/);
    if (kv && group === 'Desktop Entry') keys[kv[1]] = kv[2];
  }
  return keys;
}

// An Exec value's words, by the entry format's quoting rules (enough for ours).
function execWords(value) {
  const words = [];
  const re = /"((?:[^"\\]|\\\\.)*)"|(\S+)/g;
  const unescaped = value.replace(/\\\\/g, '\\');
  let m;
  while ((m = re.exec(unescaped)) !== null) {
    words.push(m[1] !== undefined ? m[1].replace(/\\(["`$\\])/g, '$1') : m[2]);
  }
  return words;
}

function pngSize(file) {
  const b = fs.readFileSync(file);
  assert.equal(b.toString('latin1', 1, 4), 'PNG', `${file} is a PNG`);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

function packages() {
  const dir = path.join(BUILD, 'packages');
  fs.rmSync(dir, { recursive: true, force: true });
  execFileSync('cpack', ['--config', path.join(BUILD, 'CPackConfig.cmake')], { cwd: BUILD, stdio: 'pipe' });
  const files = fs.readdirSync(dir);
  const deb = files.find((f) => f.endsWith('.deb'));
  const tgz = files.find((f) => f.endsWith('.tar.gz'));
  assert.ok(deb && tgz, `both packages made: ${files}`);
  return { deb: path.join(dir, deb), tgz: path.join(dir, tgz) };
}

// Every file of a tree, relative to it.
function fileList(dir, base = dir, out = []) {
  for (const e of fs.readdirSync(dir, { withFileTypes: true })) {
    const p = path.join(dir, e.name);
    if (e.isDirectory()) fileList(p, base, out);
    else out.push(path.relative(base, p));
  }
  return out.sort();
}

test('the .deb and .tar.gz install a menu entry, icons, AppStream data and a program that runs from there',
     { timeout: 300000 }, async () => {
  const { deb, tgz } = packages();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-package-'));
  try {
    // Dependencies come from the libraries the program links.
    const depends = execFileSync('dpkg-deb', ['-f', deb, 'Depends'], { encoding: 'utf8' }).trim();
    for (const pkg of ['libc6', 'libqt6webenginewidgets6', 'libqt6webenginecore6-bin', 'libxcb-sync1']) {
      assert.match(depends, new RegExp(`(^|, )${pkg.replace(/[+.]/g, '\\$&')}( |,|$)`), depends);
    }
    const lint = sh('lintian', ['--tag-display-limit', '0', deb]);
    assert.equal(lint.code, 0, lint.out);
    assert.doesNotMatch(lint.out, /^E: /m, lint.out);

    const root = path.join(work, 'root');
    execFileSync('dpkg-deb', ['-x', deb, root]);
    const usr = path.join(root, 'usr');
    const tree = path.join(work, 'tgz');
    fs.mkdirSync(tree);
    execFileSync('tar', ['-xzf', tgz, '-C', tree, '--strip-components=1']);
    assert.deepEqual(fileList(tree), fileList(usr), 'the archive holds the same tree as the .deb');

    // The menu entry.
    const entryFile = path.join(usr, 'share', 'applications', `${ID}.desktop`);
    const validate = sh('desktop-file-validate', [entryFile]);
    assert.equal(validate.code, 0, validate.out);
    assert.equal(validate.out.trim(), '', validate.out);
    const entry = desktopEntry(fs.readFileSync(entryFile, 'utf8'));
    const [program, ...rest] = execWords(entry.Exec);
    assert.deepEqual(rest, [], `Exec=${entry.Exec}`);
    // The installed program by its absolute path, which is how KWin finds the entry of a
    // program, to give it the window list the entry asks for.
    const exe = path.join(usr, 'bin', path.basename(program));
    assert.ok(program === `/usr/bin/${path.basename(program)}` && fs.statSync(exe).mode & 0o111,
              `Exec=${entry.Exec} names the package's bin/${path.basename(program)}`);
    assert.deepEqual(entry['X-KDE-Wayland-Interfaces'].split(/[;,]/).filter(Boolean),
                     ['org_kde_plasma_window_management']);
    assert.equal(entry.Icon, ID);
    assert.match(entry.Categories, /^([A-Za-z-]+;)+$/);
    // The icon theme's sizes, and the scalable icon: one SVG drawn in a square.
    const hicolor = path.join(usr, 'share', 'icons', 'hicolor');
    for (const size of [16, 24, 32, 48, 64, 128, 256]) {
      const icon = path.join(hicolor, `${size}x${size}`, 'apps', `${entry.Icon}.png`);
      assert.ok(fs.existsSync(icon), `icon ${size}x${size}`);
      assert.deepEqual(pngSize(icon), [size, size], icon);
    }
    const svg = path.join(hicolor, 'scalable', 'apps', `${entry.Icon}.svg`);
    assert.ok(fs.existsSync(svg), 'the scalable icon');
    const wellFormed = sh('xmllint', ['--noout', svg]);
    assert.equal(wellFormed.code, 0, wellFormed.out);
    assert.match(fs.readFileSync(svg, 'utf8'), /<svg [^>]*viewBox="0 0 256 256"/);
    assert.deepEqual(fs.readdirSync(hicolor).sort(),
                     ['128x128', '16x16', '24x24', '256x256', '32x32', '48x48', '64x64', 'scalable']);

    // The AppStream file.
    const metainfo = path.join(usr, 'share', 'metainfo', `${ID}.metainfo.xml`);
    const as = sh('appstreamcli', ['validate', '--no-net', metainfo]);
    assert.equal(as.code, 0, as.out);
    const xml = fs.readFileSync(metainfo, 'utf8');
    assert.match(xml, new RegExp(`<id>${ID.replace(/\./g, '\\.')}</id>`));
    assert.match(xml, new RegExp(`<launchable type="desktop-id">${ID.replace(/\./g, '\\.')}\\.desktop</launchable>`));

    // The installed program, run from the scratch root.
    const app = await startWempo({ exe, tray: true });
    try {
      assert.equal(await app.evaluate('main', 'document.title'), 'Wempo');
      // The window class the desktop matches StartupWMClass against.
      const id = await waitFor(() => app.windowId('main'), { what: 'the settings window' });
      const wmClass = (await app.run('xprop', ['-id', id, 'WM_CLASS'])).stdout;
      const m = wmClass.match(/= "([^"]*)", "([^"]*)"/);
      assert.ok(m, wmClass);
      assert.equal(entry.StartupWMClass, m[2], `StartupWMClass against ${wmClass}`);

      // The sign-in entry points at the installed executable.
      const call = (name, args = {}) => app.evaluate('main',
        `window.__WEMPO__.invoke_command(${JSON.stringify(name)}, ${JSON.stringify(args)})`);
      assert.equal(await call('set_autostart', { enabled: true }), null);
      const autostart = path.join(app.home, '.config', 'autostart', `${ID}.desktop`);
      const auto = sh('desktop-file-validate', [autostart]);
      assert.equal(auto.code, 0, auto.out);
      assert.equal(auto.out.trim(), '', auto.out);
      const signIn = desktopEntry(fs.readFileSync(autostart, 'utf8'));
      assert.deepEqual(execWords(signIn.Exec), [fs.realpathSync(exe), '--autostart']);
      assert.equal(signIn.TryExec, fs.realpathSync(exe), 'TryExec names the program Exec runs');
      assert.equal(signIn.Icon, entry.Icon, 'the icon of the menu entry');
      assert.equal(await call('get_autostart'), true);

      // Quit from the tray ends the program with code 0.
      await call('set_language', { lang: 'en' });
      const tray = app._watcher;
      await waitFor(async () => tray.items().length > 0 && (await tray.labels()).includes('Quit'),
                    { timeout: 20000, what: 'the tray menu' });
      await tray.click('Quit');
      const { code } = await Promise.race([app.exited,
                                           new Promise((r) => setTimeout(() => r({ code: 'timeout' }), 15000))]);
      assert.equal(code, 0, app.output);
    } finally {
      await app.stop();
    }
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
});
