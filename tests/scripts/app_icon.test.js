'use strict';
// The application icon files that scripts/make_assets.sh writes into native/icons/: a PNG at
// every size the menu icon is installed at, and an SVG that draws the same picture. The SVG is
// drawn by headless Chromium and compared with the 256-pixel PNG, pixel by pixel.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');

const ICONS = path.resolve(__dirname, '..', '..', 'native', 'icons');

function pngSize(file) {
  const b = fs.readFileSync(file);
  assert.equal(b.toString('latin1', 1, 4), 'PNG', `${file} is a PNG`);
  return [b.readUInt32BE(16), b.readUInt32BE(20)];
}

test('a PNG icon at each size of the icon theme', () => {
  for (const [file, size] of [['16x16.png', 16], ['24x24.png', 24], ['32x32.png', 32], ['48x48.png', 48],
                              ['64x64.png', 64], ['128x128.png', 128], ['128x128@2x.png', 256]]) {
    assert.deepEqual(pngSize(path.join(ICONS, file)), [size, size], file);
  }
});

test('the scalable icon draws the same picture as the PNG icons', { timeout: 60000 }, async () => {
  const svg = fs.readFileSync(path.join(ICONS, 'icon.svg'));
  const png = fs.readFileSync(path.join(ICONS, '128x128@2x.png'));
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--no-first-run'],
  });
  try {
    const page = await browser.newPage();
    // Both images at 256 x 256, each on a white canvas of its own; every colour channel of every
    // pixel compared.
    const result = await page.evaluate(async ([svgUrl, pngUrl]) => {
      const pixels = async (url) => {
        const img = new Image();
        img.src = url;
        await img.decode();
        const canvas = document.createElement('canvas');
        canvas.width = 256;
        canvas.height = 256;
        const ctx = canvas.getContext('2d');
        ctx.fillStyle = '#ffffff';
        ctx.fillRect(0, 0, 256, 256);
        ctx.drawImage(img, 0, 0, 256, 256);
        return ctx.getImageData(0, 0, 256, 256).data;
      };
      const a = await pixels(svgUrl);
      const b = await pixels(pngUrl);
      let far = 0;
      let total = 0;
      for (let i = 0; i < a.length; i += 4) {
        let worst = 0;
        for (let c = 0; c < 3; c++) {
          const d = Math.abs(a[i + c] - b[i + c]);
          worst = Math.max(worst, d);
          total += d;
        }
        if (worst > 128) far += 1;
      }
      return { far, mean: total / (a.length * 0.75) };
    }, [`data:image/svg+xml;base64,${svg.toString('base64')}`, `data:image/png;base64,${png.toString('base64')}`]);
    // Two renderers smooth the outlines differently; the shapes, their places and colours agree.
    assert.ok(result.far <= 65, `${result.far} of 65536 pixels differ by more than half`);
    assert.ok(result.mean < 4, `mean difference per channel ${result.mean.toFixed(2)}`);
  } finally {
    await browser.close();
  }
});
