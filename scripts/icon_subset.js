#!/usr/bin/env node
'use strict';
// Writes the icon font and style sheet the pages load: the Tabler Icons webfont cut down to
// the icons the pages can show, and a style sheet holding only those icons' rules. The full
// font has about 5,000 icons and its sheet as many rules; every page would otherwise parse
// and keep them all. Run at build time:
//   node scripts/icon_subset.js --tabler <@tabler/icons-webfont folder> --out <folder>
//        [--pyftsubset <program>] <page or source file>...
// Writes <out>/tabler-icons.min.css, <out>/fonts/tabler-icons.woff2 and <out>/icons.txt.
//
// Which icons: every `ti-NAME` class in the files, and every quoted string in them that is
// exactly an icon's name (the pages build classes from names held in data: `icon: "droplet"`,
// `iconElement("x")`, a list of tour steps). A class, or a string in an icon's place
// (`icon: "..."`, `ICON = "..."`, `iconElement("...")`, `iconHtml("...")`), that names no
// icon of the font stops the build: the page would show an empty square.
const fs = require('node:fs');
const path = require('node:path');
const { spawnSync } = require('node:child_process');

function parseArgs(argv) {
  const opts = { tabler: null, out: null, pyftsubset: 'pyftsubset', files: [] };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--tabler' || a === '--out' || a === '--pyftsubset') opts[a.slice(2)] = argv[++i];
    else opts.files.push(a);
  }
  if (!opts.tabler || !opts.out || opts.files.length === 0) {
    throw new Error('usage: icon_subset.js --tabler <folder> --out <folder> [--pyftsubset <program>] <file>...');
  }
  return opts;
}

// Icon name -> code point, from the full sheet's `.ti-NAME:before{content:"\XXXX"}` rules.
function readIconTable(css) {
  const table = new Map();
  for (const m of css.matchAll(/\.ti-([a-z0-9-]+):before\{content:"\\([0-9a-f]+)"\}/g)) table.set(m[1], m[2]);
  if (table.size === 0) throw new Error('no icon rules found in the Tabler style sheet');
  return table;
}

// Returns { names, unknown }: the icon names the files use, and the places that name an icon the
// font does not have.
function iconsUsed(files, table) {
  const names = new Set();
  const unknown = [];
  const where = (file, text, index) => `${file}:${text.slice(0, index).split('\n').length}`;
  for (const file of files) {
    const text = fs.readFileSync(file, 'utf8');
    for (const m of text.matchAll(/(?<![\w-])ti-([a-z0-9]+(?:-[a-z0-9]+)*)(?![\w-])/g)) {
      if (table.has(m[1])) names.add(m[1]);
      else unknown.push(`${where(file, text, m.index)}: ti-${m[1]}`);
    }
    for (const m of text.matchAll(/(["'`])([a-z0-9]+(?:-[a-z0-9]+)*)\1/g)) {
      if (table.has(m[2])) names.add(m[2]);
    }
    const iconPlace = /(?:(?:\b|_)(?:icon|ICON)\w*\s*[:=]\s*|\bicon(?:Element|Html)\(\s*)(["'])([^"'\n]*)\1/g;
    for (const m of text.matchAll(iconPlace)) {
      if (!table.has(m[2])) unknown.push(`${where(file, text, m.index)}: "${m[2]}"`);
    }
  }
  return { names: [...names].sort(), unknown };
}

// The full sheet's font face and `.ti` rule, with the font given as the one woff2 file the
// program carries, followed by the rules of the icons used.
function subsetCss(css, names, table) {
  const face = css.match(/@font-face\{[^}]*\}/);
  const base = css.match(/\.ti\{[^}]*\}/);
  const banner = css.match(/^\/\*![\s\S]*?\*\//);
  const version = (css.match(/woff2\?(v[0-9.]+)/) || [null, ''])[1];
  if (!face || !base) throw new Error('the Tabler style sheet has no @font-face or .ti rule');
  const src = `src:url("./fonts/tabler-icons.woff2${version ? '?' + version : ''}") format("woff2")`;
  const ownFace = face[0].replace(/src:[^;}]*;src:[^;}]*(?=[;}])|src:[^;}]*(?=[;}])/, src);
  const rules = names.map((n) => `.ti-${n}:before{content:"\\${table.get(n)}"}`).join('');
  return `${banner ? banner[0] + '\n' : ''}${ownFace}${base[0]}${rules}\n`;
}

function main() {
  const opts = parseArgs(process.argv.slice(2));
  const css = fs.readFileSync(path.join(opts.tabler, 'tabler-icons.min.css'), 'utf8');
  const table = readIconTable(css);
  const { names, unknown } = iconsUsed(opts.files, table);
  if (unknown.length) {
    throw new Error(`these pages name icons that Tabler Icons does not have:\n  ${unknown.join('\n  ')}`);
  }
  if (names.length === 0) throw new Error('the pages name no icon');
  fs.mkdirSync(path.join(opts.out, 'fonts'), { recursive: true });
  const font = path.join(opts.out, 'fonts', 'tabler-icons.woff2');
  // Its notes (on the font's time stamps) are shown only when it fails.
  const subset = spawnSync(opts.pyftsubset, [
    path.join(opts.tabler, 'fonts', 'tabler-icons.ttf'),
    `--unicodes=${names.map((n) => table.get(n)).join(',')}`,
    '--flavor=woff2', `--output-file=${font}`,
    '--layout-features=', '--notdef-outline',
  ], { encoding: 'utf8' });
  if (subset.status !== 0) {
    throw new Error(`${opts.pyftsubset} failed: ${subset.error ? subset.error.message : subset.stderr.trim()}`);
  }
  fs.writeFileSync(path.join(opts.out, 'tabler-icons.min.css'), subsetCss(css, names, table));
  fs.writeFileSync(path.join(opts.out, 'icons.txt'), names.join('\n') + '\n');
}

try {
  main();
} catch (e) {
  console.error(`icon_subset.js: ${e.message}`);
  process.exit(1);
}
