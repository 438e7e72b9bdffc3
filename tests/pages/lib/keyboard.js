// Keyboard and screen-reader helpers for the page tests: what holds the focus, walking the Tab
// order, the name and state Chromium's accessibility tree gives an element, and axe-core.
const assert = require('node:assert/strict');
const axe = require('axe-core');

// A short name of the focused element: its id, or the key of the item it sits in and its
// class ("water.sticker-name"), or the tag; "" for the body.
function describeInPage() {
  window.__describeFocus = (el) => {
    if (!el || el === document.body || el === document.documentElement) return '';
    if (el.id) return '#' + el.id;
    const item = el.closest('[data-key], [data-id], [data-preset], [data-day], [data-min]');
    const name = item ? (item.dataset.key || item.dataset.id || item.dataset.preset ||
      (item.dataset.day !== undefined ? 'day' + item.dataset.day : 'min' + item.dataset.min)) : '';
    return (name ? name + '.' : '') + (el.classList[0] || el.tagName.toLowerCase());
  };
}

async function focused(page) {
  await page.evaluate(describeInPage);
  return page.evaluate(() => window.__describeFocus(document.activeElement));
}

// Presses Tab until the focus is on `selector`, at most `max` times; the presses it took.
async function tabTo(page, selector, { max = 80, shift = false } = {}) {
  for (let i = 1; i <= max; i++) {
    await page.keyboard.press(shift ? 'Shift+Tab' : 'Tab');
    if (await page.evaluate((sel) => !!document.activeElement && document.activeElement.matches(sel), selector)) return i;
  }
  assert.fail(`Tab never reached ${selector}; last on ${await focused(page)}`);
}

// Inside a group that is one Tab stop: presses `key` (an arrow) until the focus is on
// `selector`, at most `max` times; the presses it took.
async function arrowTo(page, selector, { key = 'ArrowRight', max = 60 } = {}) {
  for (let i = 0; i <= max; i++) {
    if (await page.evaluate((sel) => !!document.activeElement && document.activeElement.matches(sel), selector)) return i;
    await page.keyboard.press(key);
  }
  assert.fail(`${key} never reached ${selector}; last on ${await focused(page)}`);
}

// Tab to the group that holds `selector`, then the arrows to it.
async function reach(page, group, selector, opts = {}) {
  await tabTo(page, `${group} [tabindex="0"]`, opts);
  return arrowTo(page, selector, opts);
}

// Tab to `selector`; where it sits in a group that is one Tab stop, Tab to the group and then
// the arrows to it.
async function goTo(page, selector, opts = {}) {
  const group = await page.evaluate((sel) => {
    let g = document.querySelector(sel);
    while (g && !g._roving) g = g.parentElement;
    return g ? '#' + g.id : null;
  }, selector);
  return group ? reach(page, group, selector, opts) : tabTo(page, selector, opts);
}

// Walks the whole Tab order once round the page. Each stop: its name, whether it
// can be seen (inside the window, not under an inert, hidden or transparent ancestor) and its
// place in the document. The walk ends where it began.
async function tabWalk(page, { max = 200 } = {}) {
  await page.evaluate(describeInPage);
  await page.evaluate(() => {
    if (document.activeElement) document.activeElement.blur();
    window.__walk = [];
  });
  const stops = [];
  for (let i = 0; i < max; i++) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => {
      const el = document.activeElement;
      if (!el || el === document.body) return null;
      if (window.__walk.includes(el)) return { again: true };
      window.__walk.push(el);
      const r = el.getBoundingClientRect();
      let hiddenBy = '';
      // Icon-only buttons have no size here (the icon font is built into the program), so
      // size is not asked; where the element is, is.
      if (r.right <= 0 || r.bottom <= 0 || r.left >= innerWidth || r.top >= innerHeight) hiddenBy = 'off screen';
      for (let a = el; a && !hiddenBy; a = a.parentElement) {
        const cs = getComputedStyle(a);
        if (a.inert) hiddenBy = 'inert';
        else if (a.getAttribute('aria-hidden') === 'true') hiddenBy = 'aria-hidden';
        else if (cs.visibility === 'hidden' || cs.display === 'none' || Number(cs.opacity) === 0) hiddenBy = 'hidden';
      }
      return { name: window.__describeFocus(el), hiddenBy };
    });
    if (stop && stop.again) break;
    if (stop) stops.push(stop);
  }
  // Tab goes on from where the focus was last, so the walk is turned to begin at the stop
  // that comes first in the document.
  const { first, inOrder } = await page.evaluate(() => {
    const all = Array.from(document.querySelectorAll('*'));
    const at = window.__walk.map((el) => all.indexOf(el));
    const start = at.indexOf(Math.min(...at));
    const turned = at.slice(start).concat(at.slice(0, start));
    return { first: start, inOrder: turned.every((v, i) => i === 0 || v > turned[i - 1]) };
  });
  const turned = stops.slice(first).concat(stops.slice(0, first));
  return { names: turned.map((s) => s.name), hidden: turned.filter((s) => s.hiddenBy), inOrder };
}

// Chromium's own accessibility node of the element `selector` matches: role, name and the
// states a screen reader reads (checked, pressed, current, disabled, valuetext...).
async function axNode(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  try {
    const { root } = await cdp.send('DOM.getDocument', { depth: 0 });
    const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
    assert.ok(nodeId, `no element ${selector}`);
    const { nodes } = await cdp.send('Accessibility.getPartialAXTree', { nodeId, fetchRelatives: false });
    const node = nodes[0];
    const props = {};
    for (const p of node.properties || []) props[p.name] = p.value.value;
    // The tree here does not list aria-current among the properties; its attribute is read.
    const current = await page.getAttribute(selector, 'aria-current');
    return { role: node.role && node.role.value, name: node.name ? node.name.value : '', ignored: !!node.ignored,
      description: node.description ? node.description.value : undefined,
      current: current === null ? undefined : current, value: node.value ? node.value.value : undefined, ...props };
  } finally {
    await cdp.detach();
  }
}

// Runs axe-core on the page as it is; the violations, split into colour contrast and the rest.
async function runAxe(page) {
  // Evaluated rather than added as a script tag, which the page's content policy refuses.
  if (!(await page.evaluate(() => !!window.axe))) await page.evaluate(axe.source);
  const result = await page.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.map((v) => ({
      id: v.id,
      impact: v.impact,
      nodes: v.nodes.map((n) => ({ target: n.target.join(' '), summary: n.failureSummary })),
    }));
  });
  return {
    contrast: result.filter((v) => v.id === 'color-contrast'),
    severe: result.filter((v) => v.id !== 'color-contrast' && (v.impact === 'critical' || v.impact === 'serious')),
    other: result.filter((v) => v.id !== 'color-contrast' && v.impact !== 'critical' && v.impact !== 'serious'),
  };
}

module.exports = { focused, tabTo, arrowTo, reach, goTo, tabWalk, axNode, runAxe };
