'use strict';
// scripts/icon_subset.js on small pages: which icons it keeps (in the style sheet and in the
// font), and that a page naming an icon the font lacks stops it. Uses the installed Tabler
// webfont and Debian's pyftsubset, as the build does.
const test = require('node:test');
const assert = require('node:assert');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const ROOT = path.resolve(__dirname, '..', '..');
const SCRIPT = path.join(ROOT, 'scripts', 'icon_subset.js');
const TABLER = path.join(ROOT, 'node_modules', '@tabler', 'icons-webfont');
const FULL_CSS = fs.readFileSync(path.join(TABLER, 'tabler-icons.min.css'), 'utf8');

function codePoint(name) {
  const m = FULL_CSS.match(new RegExp(`\\.ti-${name}:before\\{content:"\\\\([0-9a-f]+)"\\}`));
  return m ? parseInt(m[1], 16) : null;
}

// Runs the script over the given files (name -> text); returns its exit status, error text and,
// when it wrote them, the sheet's icon rules and the font's code points.
function subset(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'wempo-icons-'));
  try {
    const paths = Object.entries(files).map(([name, text]) => {
      fs.writeFileSync(path.join(dir, name), text);
      return path.join(dir, name);
    });
    const out = path.join(dir, 'out');
    const r = spawnSync('node', [SCRIPT, '--tabler', TABLER, '--out', out, ...paths], { encoding: 'utf8' });
    const result = { status: r.status, stderr: r.stderr, written: fs.existsSync(out) && fs.readdirSync(out).length > 0 };
    if (r.status === 0) {
      const css = fs.readFileSync(path.join(out, 'tabler-icons.min.css'), 'utf8');
      result.css = css;
      result.rules = Object.fromEntries([...css.matchAll(/\.ti-([a-z0-9-]+):before\{content:"\\([0-9a-f]+)"\}/g)]
        .map((m) => [m[1], parseInt(m[2], 16)]));
      const ttx = spawnSync('ttx', ['-q', '-t', 'cmap', '-o', '-', path.join(out, 'fonts', 'tabler-icons.woff2')],
        { encoding: 'utf8' });
      assert.equal(ttx.status, 0, ttx.stderr);
      result.codePoints = [...new Set([...ttx.stdout.matchAll(/<map code="0x([0-9a-f]+)"/g)]
        .map((m) => parseInt(m[1], 16)))].sort((a, b) => a - b);
    }
    return result;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('keeps exactly the icons the pages name, in the sheet and in the font', () => {
  const cases = [
    { what: 'classes in markup', files: { 'a.html': '<i class="ti ti-home"></i><span class="sv-icon"><i class="ti ti-clock-hour-9">' },
      icons: ['clock-hour-9', 'home'] },
    { what: 'names held in data and calls', files: {
      'a.js': 'var list = [{ key: "water", icon: "droplet" }];\nvar CUSTOM_ICON = "sparkles";\n' +
              'b.appendChild(iconElement("pencil"));\nvar FLOW = [["hand-click", "tourFlow1"]];\n' +
              'icon = late ? \'moon\' : \'sun\';\nel.className = "ti ti-" + name;\n' },
      icons: ['droplet', 'hand-click', 'moon', 'pencil', 'sparkles', 'sun'] },
    { what: 'a class inside a style rule, and words that are no icon', files: {
      'a.html': '<style>.ti-x { color: red }</style><div class="multi-line hidden">anti-ti-words</div>',
      'b.cpp': '{"water", 1800, true, {"Drink some water."}}' },
      icons: ['x'] },
    { what: 'one icon named in several files', files: { 'a.html': '<i class="ti ti-zzz">', 'b.js': 'iconHtml("zzz")' },
      icons: ['zzz'] },
  ];
  for (const c of cases) {
    const r = subset(c.files);
    assert.equal(r.status, 0, `${c.what}: ${r.stderr}`);
    assert.deepEqual(Object.keys(r.rules).sort(), c.icons, c.what);
    for (const name of c.icons) assert.equal(r.rules[name], codePoint(name), `${c.what}: ${name}`);
    assert.deepEqual(r.codePoints, c.icons.map(codePoint).sort((a, b) => a - b), `${c.what}: the font`);
    assert.match(r.css, /@font-face\{[^}]*src:url\("\.\/fonts\/tabler-icons\.woff2\?v2\.47\.0"\) format\("woff2"\)\}/, c.what);
    assert.match(r.css, /\.ti\{font-family:"tabler-icons" !important;/, c.what);
  }
});

test('a page naming an icon the font does not have stops the build', () => {
  const cases = [
    { files: { 'page.html': '<p>\n<i class="ti ti-home"></i><i class="ti ti-no-such-icon"></i>' }, where: /page\.html:2: ti-no-such-icon/ },
    { files: { 'page.js': 'var a = [\n  { key: "water", icon: "dropplet" },\n];' }, where: /page\.js:2: "dropplet"/ },
    { files: { 'page.js': 'x.append(iconElement("chek"));' }, where: /page\.js:1: "chek"/ },
    { files: { 'page.js': 'var CUSTOM_ICON = "sparkle";' }, where: /page\.js:1: "sparkle"/ },
  ];
  for (const c of cases) {
    const r = subset(c.files);
    assert.equal(r.status, 1, JSON.stringify(c.files));
    assert.match(r.stderr, /name icons that Tabler Icons does not have/);
    assert.match(r.stderr, c.where);
    assert.equal(r.written, false, 'nothing is written');
  }
});
