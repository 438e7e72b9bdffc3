'use strict';
// What a user sees of the reminder card: the X stacking order, and screenshots of the screen
// read pixel by pixel (ImageMagick), with the card's corner kept in build/screenshots/ for a
// person to look at.
const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { SCREENSHOT_DIR } = require('./screenshot');

function magick(args) {
  return new Promise((resolve, reject) => {
    execFile('convert', args, { timeout: 20000 }, (err, stdout, stderr) => {
      if (err) reject(new Error(`convert ${args.join(' ')}: ${stderr || err.message}`));
      else resolve(String(stdout));
    });
  });
}

// The root window's children, top first (xwininfo lists them so).
async function rootStack(app) {
  const out = (await app.run('xwininfo', ['-root', '-children'])).stdout;
  return out.split('\n').map((l) => l.match(/^\s+(0x[0-9a-f]+) /i)).filter(Boolean).map((m) => Number.parseInt(m[1], 16));
}

// The root window's child that holds `id`: the window manager's frame around it, or itself.
async function topLevel(app, id) {
  let current = Number(id);
  for (;;) {
    const out = (await app.run('xwininfo', ['-tree', '-id', String(current)])).stdout;
    if (/Parent window id: 0x[0-9a-f]+ \(the root window\)/i.test(out)) return current;
    const m = out.match(/Parent window id: (0x[0-9a-f]+)/i);
    if (!m) throw new Error(`no parent for window ${current}: ${out}`);
    current = Number.parseInt(m[1], 16);
  }
}

// The windows among `others` (client window ids) whose top-level windows lie above the card's.
async function above(app, card, others) {
  const stack = await rootStack(app);
  const cardAt = stack.indexOf(await topLevel(app, card));
  assert.ok(cardAt >= 0, `the card ${card} in the stacking order: ${stack}`);
  const over = [];
  for (const other of others) {
    if (stack.indexOf(await topLevel(app, other)) < cardAt) over.push(other);
  }
  return over;
}

async function pixel(file, x, y) {
  const text = await magick([file, '-format', `%[fx:int(255*p{${x},${y}}.r)],%[fx:int(255*p{${x},${y}}.g)],` +
                                              `%[fx:int(255*p{${x},${y}}.b)]`, 'info:-']);
  return text.trim().split(',').map(Number);
}

const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 8);

// Whether the screenshot shows the card at `card` ({x, y, width, height}) over a window of one
// colour (`behind`, [r, g, b]) that fills the rest of the screen: five points inside the card
// are not that colour, and a point beside it is.
async function cardOver(file, card, behind) {
  const inside = [[0.5, 0.5], [0.15, 0.25], [0.85, 0.25], [0.15, 0.75], [0.85, 0.75]]
    .map(([fx, fy]) => [Math.round(card.x + fx * card.width), Math.round(card.y + fy * card.height)]);
  const seen = [];
  for (const [x, y] of inside) seen.push(await pixel(file, x, y));
  const beside = await pixel(file, card.x - 40, card.y + Math.round(card.height / 2));
  return { covered: seen.every((p) => !near(p, behind)), behindSeen: near(beside, behind), seen, beside };
}

// Keeps the card's corner of a screenshot (with a margin) as build/screenshots/NAME.png.
async function keepCorner(file, card, name) {
  fs.mkdirSync(SCREENSHOT_DIR, { recursive: true });
  const out = path.join(SCREENSHOT_DIR, `${name}.png`);
  const x = Math.max(0, card.x - 64);
  const y = Math.max(0, card.y - 16);
  await magick([file, '-crop', `${card.width + 96}x${card.height + 48}+${x}+${y}`, '+repage', out]);
  return out;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Takes screenshots (`shoot` makes one and gives its file) until the card shows over the
// full-screen window of colour `behind`, once the page has faded it in: a compositor draws it
// at its next frame, which a busy machine may give late. Returns the last look.
async function lookAtCorner(shoot, card, behind, { timeout = 20000 } = {}) {
  await sleep(700);
  let look = null;
  const end = Date.now() + timeout;
  do {
    look = await cardOver(await shoot(), card, behind);
    if (look.covered && look.behindSeen) break;
    await sleep(250);
  } while (Date.now() < end);
  return look;
}

module.exports = { rootStack, topLevel, above, pixel, cardOver, lookAtCorner, keepCorner };
