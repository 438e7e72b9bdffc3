// The settings page's script. One plain script sharing its global scope with i18n.js: the
// shared helpers first, then one section per area, and the start run last, in its fixed order.
// A function that an area leaves empty here is one that area has not drawn yet; callers may
// call it at any time.
"use strict";

// ==== Shared helpers: escaping, visibility, soft folds, row entry ====
// The length of the size part of a soft unfold or fold; follow-up steps are timed by it.
var SOFT_MS = 240;

// Read once: a later change of the system setting is not followed.
var reducedMotion = (function () {
  try {
    return !!(window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches);
  } catch (e) {
    return false;
  }
})();

// List name -> the set of row ids that list drew last time (see markEnter).
var renderedKeys = {};

var HTML_ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, function (c) {
    return HTML_ESCAPES[c];
  });
}

// The settings window lives hidden in the tray for days: work that only shows is skipped then.
function whenVisible(fn) {
  return function () {
    if (document.visibilityState === "hidden") return undefined;
    return fn.apply(this, arguments);
  };
}

// Plays an exit on an element and calls done once it has finished. A second call on an
// element that is already leaving does nothing, so a double click acts once.
function animateOut(el, done, exitClass) {
  var cls = exitClass || "leaving";
  if (!el || el.classList.contains(cls)) return;
  if (cls === "leaving") {
    // The fold needs an explicit start height to transition from.
    el.style.height = el.getBoundingClientRect().height + "px";
    void el.offsetHeight;
  }
  el.classList.add(cls);
  setTimeout(function () {
    if (typeof done === "function") done();
  }, cls === "leaving" ? 300 : 180);
}

var SOFT_SIZE_PROPS = ["height", "paddingTop", "paddingBottom", "marginTop", "borderTopWidth", "borderBottomWidth"];
var SOFT_ALL_PROPS = SOFT_SIZE_PROPS.concat(["overflow", "opacity", "transform", "transition"]);
var SOFT_TRANSITION =
  "height " + SOFT_MS + "ms ease, padding " + SOFT_MS + "ms ease, margin " + SOFT_MS + "ms ease, " +
  "border-width " + SOFT_MS + "ms ease, opacity 180ms ease, transform 180ms ease";

function softClear(el) {
  SOFT_ALL_PROPS.forEach(function (p) {
    el.style[p] = "";
  });
}

function softMeasure(el) {
  var cs = getComputedStyle(el);
  var px = function (v) {
    return parseFloat(v) || 0;
  };
  var m = {
    paddingTop: px(cs.paddingTop),
    paddingBottom: px(cs.paddingBottom),
    marginTop: px(cs.marginTop),
    borderTopWidth: px(cs.borderTopWidth),
    borderBottomWidth: px(cs.borderBottomWidth),
  };
  var h = el.getBoundingClientRect().height;
  if (cs.boxSizing !== "border-box") h -= m.paddingTop + m.paddingBottom + m.borderTopWidth + m.borderBottomWidth;
  m.height = Math.max(0, h);
  return m;
}

// Puts the element at its measured size, shown (m), or folded to nothing, faded and lifted (null).
function softPose(el, m) {
  SOFT_SIZE_PROPS.forEach(function (p) {
    el.style[p] = (m ? m[p] : 0) + "px";
  });
  el.style.opacity = m ? "1" : "0";
  el.style.transform = m ? "none" : "translateY(-4px)";
}

function softAnimate(el, from, to) {
  el.style.overflow = "hidden";
  softPose(el, from);
  void el.offsetHeight;
  el.style.transition = SOFT_TRANSITION;
  softPose(el, to);
}

// Unfolds a form or card in place, so that what lies below moves down smoothly.
function showSoft(el, display) {
  if (!el) return;
  clearTimeout(el._softTimer);
  el.setAttribute("data-open", "1");
  el.inert = false;
  softClear(el);
  el.style.display = display || "flex";
  if (reducedMotion) return;
  softAnimate(el, null, softMeasure(el));
  el._softTimer = setTimeout(function () {
    softClear(el);
  }, SOFT_MS + 20);
}

// Folds it away again; from wherever an unfold has reached.
function hideSoft(el) {
  if (!el) return;
  el.setAttribute("data-open", "");
  // Folding or folded, it takes no focus.
  el.inert = true;
  clearTimeout(el._softTimer);
  if (getComputedStyle(el).display === "none") return;
  if (reducedMotion) {
    el.style.display = "none";
    return;
  }
  softAnimate(el, softMeasure(el), null);
  el._softTimer = setTimeout(function () {
    el.style.display = "none";
    softClear(el);
  }, SOFT_MS + 20);
}

// The most characters of one name or line that the page puts on screen. Far above what the
// forms let anyone type; a hand-edited settings file may hold megabytes, and laying those out
// would hold the page up for seconds. The whole text stays where it is kept.
var DRAWN_TEXT_MAX = 300;

// The text as drawn: at most DRAWN_TEXT_MAX UTF-16 units, never ending in half a surrogate
// pair, with "…" where it was cut.
function drawnText(text) {
  var s = String(text);
  if (s.length <= DRAWN_TEXT_MAX) return s;
  var end = DRAWN_TEXT_MAX;
  var last = s.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end--;
  return s.slice(0, end) + "\u2026";
}

// Two digits, zero-padded: clock times and dates.
function clockPad(n) {
  return String(n).padStart(2, "0");
}

// A local calendar date as "YYYY-MM-DD".
function localDateText(date) {
  return String(date.getFullYear()).padStart(4, "0") + "-" + clockPad(date.getMonth() + 1) + "-" + clockPad(date.getDate());
}

// A Tabler icon element: "ti ti-NAME", with an extra class when given. Its glyph is a private
// character of the icon font, out of every name a screen reader says.
function iconElement(name, extraClass) {
  var i = document.createElement("i");
  i.className = "ti ti-" + name + (extraClass ? " " + extraClass : "");
  i.setAttribute("aria-hidden", "true");
  return i;
}

// Marks a freshly drawn row so that only rows new since the list's last draw slide in.
// The drawing code starts `seen` empty and stores it in renderedKeys at the end of each draw.
function markEnter(listName, el, id, seen) {
  var before = renderedKeys[listName];
  if (!before || !before.has(id)) el.classList.add("enter");
  seen.add(id);
}
// ---- end of shared helpers ----

// ==== Keyboard and screen reader ====
// The page's chips, parts and stickers are spans and divs, so each is given what a <button>
// has by itself: a Tab stop, a role, and Enter and Space doing what its click does. A control
// that steps through values also steps with the arrows: right and up forward, left and down back;
// inside a group (see rovingGroup) only up and down step, as left and right move the focus there.
// A control marked aria-disabled (in a row that is off) takes no keys. `enter`, when given, is what
// Enter does instead of the click (a form's spin button saves the form).
function keyControl(el, activate, step, opts) {
  var vertical = !!(opts && opts.vertical);
  var enter = opts && opts.enter;
  if (!el.hasAttribute("tabindex")) el.tabIndex = 0;
  el.addEventListener("keydown", function (e) {
    if (e.target !== el || e.altKey || e.ctrlKey || e.metaKey || e.isComposing) return;
    if (el.getAttribute("aria-disabled") === "true") return;
    var dir = 0;
    if (e.key === "ArrowUp" || (!vertical && e.key === "ArrowRight")) dir = 1;
    else if (e.key === "ArrowDown" || (!vertical && e.key === "ArrowLeft")) dir = -1;
    if (e.key === "Enter" || e.key === " ") {
      e.preventDefault();
      if (e.key === "Enter" && enter) enter();
      else activate();
    } else if (dir && step) {
      e.preventDefault();
      step(dir);
    }
  });
}

// A spin button's value for a screen reader: its number, and the text it shows.
function setSpinValue(el, text, max, min, number) {
  el.setAttribute("aria-valuenow", String(number === undefined ? parseInt(text, 10) || 0 : number));
  el.setAttribute("aria-valuetext", text);
  el.setAttribute("aria-valuemin", String(min || 0));
  el.setAttribute("aria-valuemax", String(max));
}

// Digits typed into one spin button within this time make one number ("1", "4": 14).
var TYPED_DIGITS_MS = 1000;

// The rest of the spin button pattern, beside the steps of keyControl: Home and End set the least
// and the greatest value, Page Up and Page Down step `page` values at once, and digits set the
// value typed. `spin`: { min, max, page, get(), set(value) } over whole numbers that wrap round
// like a clock; `typed(text)`, when given, turns typed digits into a value (undefined: more digits
// may follow, null: none fits), at most `digits` of them; without it the digits are the value.
function spinKeys(el, spin) {
  el.addEventListener("keydown", function (e) {
    if (e.target !== el || e.altKey || e.ctrlKey || e.metaKey || e.isComposing) return;
    if (el.getAttribute("aria-disabled") === "true") return;
    var value = null;
    if (e.key === "Home") value = spin.min;
    else if (e.key === "End") value = spin.max;
    else if (e.key === "PageUp" || e.key === "PageDown") {
      value = wrapInto(spin.get() + (e.key === "PageUp" ? spin.page : -spin.page), spin.min, spin.max);
    } else if (/^[0-9]$/.test(e.key)) {
      e.preventDefault();
      typeDigit(el, spin, e.key);
      return;
    } else return;
    e.preventDefault();
    spin.set(value);
  });
  el.addEventListener("blur", function () {
    el._typed = "";
  });
}

function wrapInto(value, min, max) {
  var size = max - min + 1;
  return min + ((((value - min) % size) + size) % size);
}

function typedNumber(spin, text) {
  if (spin.typed) return spin.typed(text);
  var n = parseInt(text, 10);
  return n > spin.max || n < spin.min ? null : n;
}

function typeDigit(el, spin, digit) {
  var text = (el._typed || "") + digit;
  var value = typedNumber(spin, text);
  if (value === null) {
    text = digit;
    value = typedNumber(spin, text);
  }
  el._typed = value === null ? "" : text;
  if (el._typed.length >= (spin.digits || String(spin.max).length)) el._typed = "";
  clearTimeout(el._typedTimer);
  el._typedTimer = setTimeout(function () {
    el._typed = "";
  }, TYPED_DIGITS_MS);
  if (value !== null && value !== undefined) spin.set(value);
}

// A spin button over a list of numbered options (3, 5, 8, 10 seconds): its keys work on places in
// the list, its digits pick the option of that number.
function optionSpin(options, numberOf, getIndex, setIndex) {
  return {
    min: 0,
    max: options.length - 1,
    page: 2,
    get: getIndex,
    set: setIndex,
    digits: Math.max.apply(null, options.map(function (o) {
      return String(numberOf(o)).length;
    })),
    typed: function (text) {
      for (var i = 0; i < options.length; i++) if (String(numberOf(options[i])) === text) return i;
      var longer = options.some(function (o) {
        return String(numberOf(o)).indexOf(text) === 0;
      });
      return longer ? undefined : null;
    },
  };
}

// "Van – uur": a part's name is what it belongs to and which part it is.
function partLabel(owner, part) {
  return owner + " – " + t(part === "hour" ? "hourPart" : "minutePart");
}

// Where the focus sits in a list that is about to be drawn again (see spotOf).
function focusSpot(list) {
  var el = document.activeElement;
  if (!el || el === list || !list.contains(el)) return null;
  return spotOf(list, el);
}

// A control of a list: the item that holds it (its key, id or preset), the item's place, and
// the class that tells the control from the item's other controls (an hour from its minute).
function spotOf(list, el) {
  var item = el;
  while (item.parentElement !== list) item = item.parentElement;
  var cls = null;
  if (item !== el) {
    for (var i = 0; i < el.classList.length && cls === null; i++) {
      if (item.getElementsByClassName(el.classList[i]).length === 1) cls = el.classList[i];
    }
    if (cls === null) cls = el.classList[0] || null;
  }
  return { name: itemName(item), place: Array.prototype.indexOf.call(list.children, item), cls: cls };
}

function itemName(item) {
  return item.getAttribute("data-key") || item.getAttribute("data-id") || item.getAttribute("data-preset") || "";
}

function firstFocusable(root) {
  return root.querySelector('button:not([disabled]), [tabindex="0"], [tabindex="-1"][role]');
}

// The control of `spot` among a list's items: the same control of the same item; with the item
// gone, that control (or the first one) of the item now in its place.
function findSpot(list, spot) {
  var items = Array.prototype.slice.call(list.children);
  var item = null;
  for (var i = 0; i < items.length && spot.name; i++) {
    if (itemName(items[i]) === spot.name) item = items[i];
  }
  if (!item && spot.place >= 0 && items.length) item = items[Math.min(spot.place, items.length - 1)];
  if (!item) return null;
  var target = null;
  if (!spot.cls) target = item.matches('[tabindex], button') ? item : null;
  else target = item.querySelector("." + spot.cls);
  return target || firstFocusable(item);
}

// After the draw the focus goes to the same control of the same item; with the item gone, to
// that control (or the first one) of the item now in its place; with the list empty, to what
// `fallback` gives. Never to the page's body.
function restoreFocus(list, spot, fallback) {
  if (!spot) return;
  var target = findSpot(list, spot);
  if (!target && fallback) target = fallback();
  if (target) target.focus();
}

// A group of controls that is one Tab stop, as a toolkit's list or button box is: the arrows
// move the focus inside it (right and down on, left and up back, round at the ends), Home and
// End to its first and last control, and Tab leaves it. With `rows`, each child of the group
// is a row of controls and up and down go to the row above or below, to the same control.
// A control that takes an arrow itself (a spin button's up and down) keeps it. The group's stop
// is its control that had the focus last, found again after a draw, else its first.
function rovingGroup(box, selector, rows) {
  box._roving = { selector: selector, rows: !!rows, spot: null };
  box.addEventListener("focusin", function (e) {
    var items = rovingItems(box);
    if (items.indexOf(e.target) < 0) return;
    box._roving.spot = spotOf(box, e.target);
    markRovingStop(box, e.target);
  });
  box.addEventListener("keydown", function (e) {
    onRovingKey(box, e);
  });
}

// The group's controls that take the focus; `drawnOrNot`: also those not drawn now (a list drawn
// while its view is hidden still gets its stop).
function rovingItems(box, drawnOrNot) {
  return Array.prototype.filter.call(box.querySelectorAll(box._roving.selector), function (el) {
    return !el.disabled && el.getAttribute("aria-disabled") !== "true" && (drawnOrNot || el.getClientRects().length > 0);
  });
}

function markRovingStop(box, stop) {
  box.querySelectorAll(box._roving.selector).forEach(function (el) {
    el.tabIndex = el === stop ? 0 : -1;
  });
}

// After a draw, or when a control of the group shows or hides: the one Tab stop again.
function syncRoving(box) {
  if (!box || !box._roving) return;
  var items = rovingItems(box);
  if (!items.length) items = rovingItems(box, true);
  if (!items.length) return;
  var stop = items.indexOf(document.activeElement) >= 0 ? document.activeElement : null;
  if (!stop && box._roving.spot) {
    var found = findSpot(box, box._roving.spot);
    if (items.indexOf(found) >= 0) stop = found;
  }
  markRovingStop(box, stop || items[0]);
}

var ROVING_KEYS = ["ArrowRight", "ArrowLeft", "ArrowDown", "ArrowUp", "Home", "End"];

function onRovingKey(box, e) {
  if (e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey || ROVING_KEYS.indexOf(e.key) < 0) return;
  var items = rovingItems(box);
  var at = items.indexOf(e.target);
  if (at < 0) return;
  var to;
  if (e.key === "Home") to = items[0];
  else if (e.key === "End") to = items[items.length - 1];
  else if (box._roving.rows && (e.key === "ArrowUp" || e.key === "ArrowDown")) {
    to = rowNeighbour(box, items, e.target, e.key === "ArrowDown" ? 1 : -1);
  } else {
    var dir = e.key === "ArrowRight" || e.key === "ArrowDown" ? 1 : -1;
    to = items[(at + dir + items.length) % items.length];
  }
  e.preventDefault();
  if (to) to.focus();
}

// The control of the next row (dir 1) or the one before (-1) that matches `from`: the same
// control, else the one at the same place; none past the first or last row.
function rowNeighbour(box, items, from, dir) {
  var rowOf = function (el) {
    while (el.parentElement !== box) el = el.parentElement;
    return el;
  };
  var rows = [];
  items.forEach(function (el) {
    var row = rowOf(el);
    if (rows.indexOf(row) < 0) rows.push(row);
  });
  var row = rowOf(from);
  var target = rows[rows.indexOf(row) + dir];
  if (!target) return null;
  var mine = items.filter(function (el) {
    return rowOf(el) === row;
  });
  var theirs = items.filter(function (el) {
    return rowOf(el) === target;
  });
  var cls = spotOf(box, from).cls;
  var same = cls ? theirs.filter(function (el) {
    return el.classList.contains(cls);
  })[0] : null;
  return same || theirs[Math.min(mine.indexOf(from), theirs.length - 1)];
}

// A screen reader here (through the desktop toolkit's bridge) hears a control again only when
// the focus moves to it: a control whose value, name or state changed while it had the
// keyboard's focus is put back in its place as a new node, focused again, and so read again.
// A control clicked with the pointer is left as it is (its look under the pointer stays).
var lastInputWasKey = false;

function sayAgain(el) {
  if (!lastInputWasKey || !el || document.activeElement !== el || !el.parentNode) return;
  var parent = el.parentNode;
  var next = el.nextSibling;
  parent.removeChild(el);
  parent.insertBefore(el, next);
  el.focus({ preventScroll: true });
}

// The keyboard's focus is always in sight: a control that takes it inside a scrolling column
// is scrolled into view, also where it took it while still unfolding.
function revealFocus() {
  var el = document.activeElement;
  if (el && el !== document.body && el.scrollIntoView) el.scrollIntoView({ block: "nearest" });
}

// Tab never leaves the page with nothing focused: from the last stop it goes on at the first,
// Shift+Tab from the first at the last, and from nothing at either end.
function tabStops() {
  return Array.prototype.filter.call(
    document.querySelectorAll('button, input, [tabindex]'),
    function (el) {
      return el.tabIndex >= 0 && !el.disabled && !el.closest("[inert]") && el.getClientRects().length > 0 &&
        getComputedStyle(el).visibility !== "hidden";
    }
  );
}

function wrapTab(e) {
  if (e.key !== "Tab" || e.defaultPrevented || e.altKey || e.ctrlKey || e.metaKey) return;
  var focused = document.activeElement;
  var stops = tabStops();
  if (!stops.length) return;
  var at = stops.indexOf(focused);
  var to = null;
  if (!focused || focused === document.body) to = e.shiftKey ? stops[stops.length - 1] : stops[0];
  else if (at === stops.length - 1 && !e.shiftKey) to = stops[0];
  else if (at === 0 && e.shiftKey) to = stops[stops.length - 1];
  if (!to) return;
  e.preventDefault();
  to.focus();
}

// The sidebar button of the shown view: where the focus goes when what held it disappears.
function focusCurrentNav() {
  var nav = document.getElementById(NAV_IDS[currentView]);
  if (nav) nav.focus();
}

// Moves the focus out of `el` to `to()` when `el` holds it and is about to go away.
function keepFocusFrom(el, to) {
  if (el && el.contains(document.activeElement)) {
    var target = to();
    if (target) target.focus();
    else focusCurrentNav();
  }
}

// While the tour or the info card is open, the page behind takes no focus and is out of the
// accessibility tree; the update bar is reachable only while it offers an update.
var PAGE_PARTS = ["sidebar", "pool-panel", "home-view", "settings-view", "progress-view", "right-panel"];

function syncInert() {
  var tour = tourOpen;
  var info = !document.getElementById("info-overlay").classList.contains("hidden");
  PAGE_PARTS.forEach(function (id) {
    document.getElementById(id).inert = tour || info;
  });
  document.getElementById("info-overlay").inert = tour;
  var bar = document.getElementById("update-bar");
  var barShown = bar.classList.contains("show");
  bar.inert = !barShown;
  if (barShown) bar.removeAttribute("aria-hidden");
  else bar.setAttribute("aria-hidden", "true");
}
// ---- end of keyboard and screen reader ----

// ==== Native bridge ====
// Sends a command to the native side; always a promise, also when the bridge is missing.
function invoke(name, args) {
  try {
    return Promise.resolve(window.__WEMPO__.invoke_command(name, args === undefined ? {} : args));
  } catch (e) {
    return Promise.reject(e);
  }
}

// Registers a handler for a native event; the promise settles once the registration has.
function listen(name, handler) {
  try {
    return Promise.resolve(window.__WEMPO__.listen_event(name, handler));
  } catch (e) {
    return Promise.reject(e);
  }
}

// Some commands answer with a JSON text, others with the value itself: take either.
// Throws on a text that does not parse.
function parseReplyJson(reply) {
  return typeof reply === "string" ? JSON.parse(reply) : reply;
}

function ignoreRejection() {}

// Commands that change a setting or a reminder sent so far; a read-back that crossed one of
// them is out of date (see resyncAfterRefusal).
var changesSent = 0;

// Sends a command that changes a setting or a reminder. The page shows a change before the
// reply comes, so after a refusal what it shows may not be what the native side holds: it then
// reads that state again and draws it. The promise still rejects, so the caller stops as before.
function invokeChange(name, args) {
  changesSent++;
  return invoke(name, args).catch(function (e) {
    resyncAfterRefusal();
    throw e;
  });
}
// ---- end of native bridge ----

// ==== Reminder choice: catalogue, pool, active list, info card ====
var CUSTOM_ICON = "sparkles";
var CUSTOM_COLOR = "#D5A021";
var FALLBACK_INTERVAL = 1800;

var RECOMMENDED_INTERVALS = {
  water: 1800,
  ogen: 1200,
  houding: 2700,
  lopen: 3600,
  adem: 3600,
  knipperen: 1200,
  polsen: 2700,
  nek: 2700,
  kaak: 3600,
  snacken: 7200,
  helderheid: 3600,
};

// The pool's order; custom reminders follow the built-ins.
var allReminders = [
  { key: "water", color: "#7C7468", icon: "droplet" },
  { key: "ogen", color: "#D5A021", icon: "eye" },
  { key: "houding", color: "#BD6B3C", icon: "armchair" },
  { key: "lopen", color: "#8F8242", icon: "walk" },
  { key: "adem", color: "#A08C84", icon: "lungs" },
  { key: "knipperen", color: "#D5A021", icon: "eye-closed" },
  { key: "polsen", color: "#BD6B3C", icon: "hand-finger" },
  { key: "nek", color: "#7C7468", icon: "stretching" },
  { key: "kaak", color: "#8F8242", icon: "mood-smile" },
  { key: "snacken", color: "#BD6B3C", icon: "apple" },
  { key: "helderheid", color: "#D5A021", icon: "bulb" },
];

// Reminder key -> current interval in seconds. No prototype: keys come from stored data.
var defaultIntervals = Object.assign(Object.create(null), RECOMMENDED_INTERVALS);

// The five the native side enables on a first start.
var defaultActive = ["water", "ogen", "houding", "lopen", "adem"];
var activeKeys = defaultActive.slice();

var intervalOptions = [15, 300, 600, 900, 1200, 1500, 1800, 2700, 3600, 5400, 7200];

var snoozedSet = new Set();
var currentInfoKey = null;

function hasOwn(obj, key) {
  return obj !== null && obj !== undefined && Object.prototype.hasOwnProperty.call(obj, key);
}

function isCustomKey(key) {
  return typeof key === "string" && key.indexOf("custom_") === 0;
}

function findReminder(key) {
  for (var i = 0; i < allReminders.length; i++) {
    if (allReminders[i].key === key) return allReminders[i];
  }
  return null;
}

function customNameFromKey(key) {
  return key.replace(/^custom_/, "").split("_").join(" ");
}

// The name as drawn (cut, see drawnText); the catalogue keeps the whole title.
function reminderName(entry) {
  if (isCustomKey(entry.key)) return drawnText(entry.name ? entry.name : customNameFromKey(entry.key));
  return t("rem." + entry.key);
}

function intervalOf(key) {
  var secs = defaultIntervals[key];
  return secs ? secs : FALLBACK_INTERVAL;
}

function unitLabel(secs) {
  if (secs < 60) return secs + " " + t("sec");
  return Math.round(secs / 60) + " " + t("min");
}

function getIntervalLabel(secs) {
  return t("every") + " " + unitLabel(secs);
}

function previousInterval(current) {
  for (var i = intervalOptions.length - 1; i >= 0; i--) {
    if (intervalOptions[i] < current) return intervalOptions[i];
  }
  return intervalOptions[intervalOptions.length - 1];
}

function nextInterval(current) {
  for (var i = 0; i < intervalOptions.length; i++) {
    if (intervalOptions[i] > current) return intervalOptions[i];
  }
  return intervalOptions[0];
}

function reminderIcon(entry) {
  return entry.icon || (isCustomKey(entry.key) ? CUSTOM_ICON : "circle");
}

function iconHtml(icon, extraClass) {
  return '<i class="ti ti-' + escapeHtml(icon) + (extraClass ? " " + extraClass : "") + '" aria-hidden="true"></i>';
}

function activeRowOf(key) {
  var rows = document.querySelectorAll("#active-list .r-row");
  for (var i = 0; i < rows.length; i++) {
    if (rows[i].getAttribute("data-key") === key) return rows[i];
  }
  return null;
}

function renderPool() {
  var grid = document.getElementById("pool-grid");
  var spot = focusSpot(grid);
  grid.textContent = "";
  allReminders.forEach(function (entry) {
    var key = entry.key;
    var custom = isCustomKey(key);
    var sticker = document.createElement("div");
    sticker.className = activeKeys.indexOf(key) >= 0 ? "sticker used" : "sticker";
    sticker.setAttribute("data-key", key);
    var name = reminderName(entry);
    // The name is the sticker's key stop, a check box that is on while the reminder is active;
    // the ring shows round the whole sticker.
    var html = iconHtml(reminderIcon(entry), "s-ico") +
      '<span class="sticker-name" role="checkbox" tabindex="-1" aria-checked="' +
      (activeKeys.indexOf(key) >= 0 ? "true" : "false") + '">' + escapeHtml(name) + "</span>";
    if (custom) {
      html += '<span class="sticker-acts">' +
        '<button class="sticker-edit" type="button" title="' + escapeHtml(t("edit")) + '" aria-label="' +
        escapeHtml(t("edit") + ": " + name) + '">' + iconHtml("pencil") + "</button>" +
        '<button class="sticker-del" type="button" title="' + escapeHtml(t("remove")) + '" aria-label="' +
        escapeHtml(t("remove") + ": " + name) + '">' + iconHtml("x") + "</button>" +
        "</span>";
    } else {
      html += '<button class="sticker-info" type="button" aria-label="' + escapeHtml(t("infoWhy") + ": " + name) + '">' +
        iconHtml("info-circle") + "</button>";
    }
    sticker.innerHTML = html;
    sticker.querySelector(".s-ico").style.color = entry.color;
    sticker.addEventListener("click", function () {
      activateReminder(key);
    });
    var nameEl = sticker.querySelector(".sticker-name");
    // From the keyboard the check box also turns an active reminder off, as its row's cross does.
    keyControl(nameEl, function () {
      if (activeKeys.indexOf(key) < 0) activateReminder(key);
      else removeActiveRow(key);
    });
    nameEl.addEventListener("focus", function () {
      sticker.classList.toggle("focus-ring", nameEl.matches(":focus-visible"));
    });
    nameEl.addEventListener("blur", function () {
      sticker.classList.remove("focus-ring");
    });
    if (custom) {
      sticker.querySelector(".sticker-edit").addEventListener("click", function (e) {
        e.stopPropagation();
        openCustomForm(key);
      });
      sticker.querySelector(".sticker-del").addEventListener("click", function (e) {
        e.stopPropagation();
        var row = activeRowOf(key);
        if (row) animateOut(row, function () {}, "leaving");
        animateOut(sticker, function () {
          deleteCustomReminder(key);
        }, "popping-out");
      });
    } else {
      sticker.querySelector(".sticker-info").addEventListener("click", function (e) {
        e.stopPropagation();
        openInfoCard(key);
      });
    }
    grid.appendChild(sticker);
  });
  restoreFocus(grid, spot);
  syncRoving(grid);
}

// The row's exit, then the reminder off.
function removeActiveRow(key) {
  var row = activeRowOf(key);
  if (row) {
    animateOut(row, function () {
      deactivateReminder(key);
    });
  } else {
    deactivateReminder(key);
  }
}

function buildActiveRow(entry) {
  var key = entry.key;
  var secs = intervalOf(key);
  var row = document.createElement("div");
  row.className = "r-row";
  row.setAttribute("data-key", key);
  row.innerHTML =
    '<svg class="r-ring" aria-hidden="true"><rect pathLength="100"></rect></svg>' +
    iconHtml(reminderIcon(entry), "r-ico") +
    '<div class="r-info"><div class="r-name">' + escapeHtml(reminderName(entry)) + "</div>" +
    '<div class="r-int" role="button" tabindex="-1" data-secs="' + secs + '">' + escapeHtml(getIntervalLabel(secs)) + "</div></div>" +
    '<span class="r-snooze" role="button" tabindex="-1" title="' + escapeHtml(t("snoozed")) + '" aria-label="' +
    escapeHtml(t("snoozed") + ": " + reminderName(entry)) + '">' + iconHtml("zzz") + "</span>" +
    '<button class="r-x" type="button" aria-label="' + escapeHtml(t("remove") + ": " + reminderName(entry)) + '">' +
    iconHtml("x") + "</button>";
  row.querySelector(".r-ring rect").style.stroke = entry.color;
  row.querySelector(".r-ico").style.color = entry.color;
  var mark = row.querySelector(".r-snooze");
  mark.style.display = "none";

  var chip = row.querySelector(".r-int");
  var name = reminderName(entry);
  chip.setAttribute("aria-label", name + ": " + getIntervalLabel(secs));
  function stepInterval(dir) {
    var current = parseInt(chip.getAttribute("data-secs"), 10) || 0;
    var next = dir < 0 ? previousInterval(current) : nextInterval(current);
    chip.setAttribute("data-secs", String(next));
    chip.textContent = getIntervalLabel(next);
    chip.setAttribute("aria-label", name + ": " + getIntervalLabel(next));
    sayAgain(chip);
    defaultIntervals[key] = next;
    invokeChange("set_interval", { name: key, interval: next }).catch(ignoreRejection);
  }
  chip.addEventListener("click", function () {
    stepInterval(1);
  });
  keyControl(chip, function () {
    stepInterval(1);
  }, stepInterval, { vertical: true });
  function unsnooze() {
    invoke("unsnooze_reminder", { name: key }).then(function () {
      // The mark that goes away hands the focus to the row's interval chip.
      keepFocusFrom(mark, function () {
        return chip;
      });
      mark.style.display = "none";
      refreshSnoozeIndicators();
    }, ignoreRejection);
  }
  mark.addEventListener("click", unsnooze);
  keyControl(mark, unsnooze);
  row.querySelector(".r-x").addEventListener("click", function () {
    removeActiveRow(key);
  });
  return row;
}

function renderActiveList() {
  var list = document.getElementById("active-list");
  var spot = focusSpot(list);
  list.textContent = "";
  var seen = new Set();
  if (activeKeys.length === 0) {
    var empty = document.createElement("div");
    empty.className = "r-empty enter";
    empty.textContent = t("clickStickerStart");
    list.appendChild(empty);
    renderedKeys.active = seen;
    restoreFocus(list, spot, function () {
      return poolStickerName(spot.name);
    });
    return;
  }
  activeKeys.forEach(function (key) {
    var entry = findReminder(key);
    if (!entry) return;
    var row = buildActiveRow(entry);
    markEnter("active", row, key, seen);
    list.appendChild(row);
  });
  renderedKeys.active = seen;
  restoreFocus(list, spot, function () {
    return poolStickerName(spot.name);
  });
  syncRoving(list);
  refreshSnoozeIndicators();
}

// A removed row hands the focus back to its sticker in the pool.
function poolStickerName(key) {
  var stickers = document.querySelectorAll("#pool-grid .sticker");
  for (var i = 0; i < stickers.length; i++) {
    if (stickers[i].getAttribute("data-key") === key) return stickers[i].querySelector(".sticker-name");
  }
  return null;
}

function redrawReminders() {
  renderPool();
  renderActiveList();
}

// The key joins the list before any command is sent, so a second click meanwhile does nothing.
// A built-in starts at its recommended interval, sent before it is switched on.
function activateReminder(key) {
  if (activeKeys.indexOf(key) >= 0) return Promise.resolve();
  activeKeys.push(key);
  var first = Promise.resolve();
  if (hasOwn(RECOMMENDED_INTERVALS, key)) {
    defaultIntervals[key] = RECOMMENDED_INTERVALS[key];
    first = invokeChange("set_interval", { name: key, interval: RECOMMENDED_INTERVALS[key] });
  }
  return first
    .then(function () {
      return invokeChange("toggle_reminder", { name: key, enabled: true });
    })
    .then(redrawReminders, ignoreRejection);
}

function deactivateReminder(key) {
  var i = activeKeys.indexOf(key);
  if (i >= 0) activeKeys.splice(i, 1);
  return invokeChange("toggle_reminder", { name: key, enabled: false }).then(redrawReminders, ignoreRejection);
}

// Only a confirmed removal changes the lists; after a refusal the read-back draws it again.
function deleteCustomReminder(key) {
  return invokeChange("remove_reminder", { name: key }).then(function () {
    allReminders = allReminders.filter(function (entry) {
      return entry.key !== key;
    });
    var i = activeKeys.indexOf(key);
    if (i >= 0) activeKeys.splice(i, 1);
    delete defaultIntervals[key];
    redrawReminders();
    // A later Save of the open form would have nothing left to update.
    if (editingKey === key) closeCustomForm();
  }, ignoreRejection);
}

function showSnoozeMarks() {
  document.querySelectorAll("#active-list .r-row").forEach(function (row) {
    var mark = row.querySelector(".r-snooze");
    if (mark) mark.style.display = snoozedSet.has(row.getAttribute("data-key")) ? "" : "none";
  });
  syncRoving(document.getElementById("active-list"));
}

function refreshSnoozeIndicators() {
  return invoke("get_snoozed_reminders")
    .then(function (reply) {
      var keys = parseReplyJson(reply);
      return Array.isArray(keys) ? keys : [];
    })
    .catch(function () {
      return [];
    })
    .then(function (keys) {
      snoozedSet = new Set(keys);
      showSnoozeMarks();
    });
}

// The info card takes the focus while open; closed, it gives it back to the info button it
// came from (drawn again meanwhile if the card activated the reminder).
var infoOpener = null;

function openInfoCard(key) {
  currentInfoKey = key;
  infoOpener = key;
  populateInfoCard(key);
  document.getElementById("info-overlay").classList.remove("hidden");
  syncInert();
  var activate = document.getElementById("info-activate");
  (activate.classList.contains("hidden") ? document.getElementById("info-close") : activate).focus();
}

function fillInfoSteps(list, text) {
  list.textContent = "";
  text.split("|").forEach(function (piece) {
    var parts = piece.split(" — ");
    var item = document.createElement("li");
    var head = document.createElement("b");
    head.textContent = parts[0];
    item.appendChild(head);
    if (parts.length > 1) item.appendChild(document.createTextNode(" — " + parts.slice(1).join(" — ")));
    list.appendChild(item);
  });
}

function populateInfoCard(key) {
  var entry = findReminder(key);
  if (!entry) return;
  var ico = document.getElementById("info-ico");
  ico.className = "ti ti-" + reminderIcon(entry);
  ico.style.color = entry.color;
  document.getElementById("info-name").textContent = reminderName(entry);
  document.getElementById("info-desc").textContent = t("remdesc." + key);

  var howKey = "remhow." + key;
  var how = t(howKey);
  var howBlock = document.getElementById("info-how-block");
  if (!how || how === howKey) {
    howBlock.classList.add("hidden");
  } else {
    fillInfoSteps(document.getElementById("info-how"), how);
    howBlock.classList.remove("hidden");
  }

  document.getElementById("info-why").textContent = t("remwhy." + key);
  document.getElementById("info-why-block").classList.remove("hidden");
  var recommended = hasOwn(RECOMMENDED_INTERVALS, key) ? RECOMMENDED_INTERVALS[key] : intervalOf(key);
  document.getElementById("info-recommended").textContent =
    t("infoRecommended") + ": " + getIntervalLabel(recommended).toLowerCase();
  document.getElementById("info-activate").classList.toggle("hidden", activeKeys.indexOf(key) >= 0);
}

function closeInfoCard() {
  var overlay = document.getElementById("info-overlay");
  var hadFocus = overlay.contains(document.activeElement);
  overlay.classList.add("hidden");
  currentInfoKey = null;
  syncInert();
  var sticker = infoOpener === null ? null : poolStickerName(infoOpener);
  infoOpener = null;
  if (hadFocus && sticker) {
    var info = sticker.parentElement.querySelector(".sticker-info");
    (info || sticker).focus();
  }
}

function tourIsOpen() {
  var tour = document.getElementById("tour");
  return !!tour && !tour.classList.contains("hidden");
}

function initInfoCard() {
  var overlay = document.getElementById("info-overlay");
  document.getElementById("info-close").addEventListener("click", closeInfoCard);
  overlay.addEventListener("click", function (e) {
    if (e.target === overlay) closeInfoCard();
  });
  document.getElementById("info-activate").addEventListener("click", function () {
    if (currentInfoKey !== null) activateReminder(currentInfoKey);
    closeInfoCard();
  });
  document.addEventListener("keydown", function (e) {
    if (e.key !== "Escape" || overlay.classList.contains("hidden") || tourIsOpen()) return;
    closeInfoCard();
  });
}

// Draws the snooze marks at start, every 3 s while shown, and at once when shown again.
function startSnoozeRefresh() {
  setInterval(whenVisible(function () {
    refreshSnoozeIndicators();
  }), 3000);
}
// ---- end of reminder choice ----

// ==== Home view: views, start button, timers and rings ====
var currentView = "home";
var isActive = false;
var statsBaseline = 0;
var timers = {};

var VIEW_IDS = { home: "home-view", settings: "settings-view", progress: "progress-view" };
var NAV_IDS = { home: "nav-home", settings: "nav-settings", progress: "nav-progress" };
var SWAP_MS = 160;

function showCenter(view) {
  if (!hasOwn(VIEW_IDS, view)) return;
  if (view !== currentView) {
    var el = document.getElementById(VIEW_IDS[view]);
    el.classList.remove("view-enter");
    void el.offsetWidth;
    el.classList.add("view-enter");
    currentView = view;
  }
  // A view that goes away with the focus in it hands it to the sidebar button of the one shown.
  var focused = document.activeElement;
  var lost = false;
  Object.keys(VIEW_IDS).forEach(function (name) {
    var viewEl = document.getElementById(VIEW_IDS[name]);
    if (name !== view && viewEl.contains(focused)) lost = true;
    viewEl.classList.toggle("hidden", name !== view);
    if (name === view && name === "settings" && settingsScrolledByTour && !tourOpen) {
      settingsScrolledByTour = false;
      viewEl.scrollTop = 0;
    }
    var nav = document.getElementById(NAV_IDS[name]);
    nav.classList.toggle("active", name === view);
    if (name === view) nav.setAttribute("aria-current", "page");
    else nav.removeAttribute("aria-current");
  });
  if (lost && !tourOpen) focusCurrentNav();
}

function setHomeTexts() {
  document.getElementById("start-prefix").textContent = t(isActive ? "tapTo" : "giveMeA");
  document.getElementById("start-label").textContent = t(isActive ? "stop" : "wempo");
  document.getElementById("status").className = isActive ? "c-status on" : "c-status off";
  document.getElementById("status-text").textContent = t(isActive ? "active" : "notActive");
}

function setQuote() {
  var list = quotes();
  var el = document.getElementById("quote");
  if (!list || !list.length) {
    el.textContent = "";
    return;
  }
  el.textContent = '"' + list[Math.floor(Math.random() * list.length)] + '"';
}

function swapHomeState(running) {
  var btn = document.getElementById("start-btn");
  var prefix = document.getElementById("start-prefix");
  var breathing = btn.classList.contains("active");
  btn.classList.add("swapping");
  prefix.classList.add("swapping");
  btn.classList.toggle("active", !!running);
  if (running && !breathing) startBreathing();
  setTimeout(function () {
    setHomeTexts();
    btn.classList.remove("swapping");
    prefix.classList.remove("swapping");
    // Its new word and the status line (its description) are heard from the keyboard.
    sayAgain(btn);
  }, SWAP_MS);
}

// The running button's breathing ring grows and shrinks by whole device pixels. Its keyframes
// stay paused and are moved on only when the ring reaches its next pixel: a running animation
// would have the window draw and copy a frame 60 times a second for a ring that moves 3 px a
// second at most. At every step the ring is exactly where the running keyframes would have it.
var BREATH_DELAY_MS = 500;
var BREATH_PERIOD_MS = 4000;
var BREATH_RING_PX = 6;
var breathStart = 0;
var breathTimer = 0;
var breathSteps = null;

// The share of time at which CSS ease-in-out (cubic-bezier(0.42, 0, 0.58, 1)) reaches progress y.
function easeInOutTimeAt(y) {
  var lo = 0;
  var hi = 1;
  for (var i = 0; i < 40; i++) {
    var m = (lo + hi) / 2;
    if (3 * (1 - m) * m * m + m * m * m < y) lo = m;
    else hi = m;
  }
  var u = (lo + hi) / 2;
  return 3 * (1 - u) * (1 - u) * u * 0.42 + 3 * (1 - u) * u * u * 0.58 + u * u * u;
}

// The moments within one breath at which the ring reaches a whole device pixel, ascending;
// the last is the breath's end.
function breathStepTimes() {
  var ratio = window.devicePixelRatio || 1;
  if (breathSteps && breathSteps.ratio === ratio) return breathSteps.times;
  var n = Math.max(1, Math.round(BREATH_RING_PX * ratio));
  var half = BREATH_PERIOD_MS / 2;
  var times = [];
  for (var k = 1; k <= n; k++) times.push(half * easeInOutTimeAt(k / n));
  for (var j = n - 1; j >= 0; j--) times.push(half + half * easeInOutTimeAt(1 - j / n));
  breathSteps = { ratio: ratio, times: times };
  return times;
}

// When step `k` of the breath is due, in ms since the class was set; step 0 is the rest look
// before the first breath, and each breath has its own run of steps after it.
function breathStepTime(k) {
  var times = breathStepTimes();
  if (k <= 0) return 0;
  var i = k - 1;
  return BREATH_DELAY_MS + Math.floor(i / times.length) * BREATH_PERIOD_MS + times[i % times.length];
}

// The last step due at `at` ms since the class was set.
function breathStepAt(at) {
  var times = breathStepTimes();
  if (at < BREATH_DELAY_MS + times[0]) return 0;
  var breaths = Math.floor((at - BREATH_DELAY_MS) / BREATH_PERIOD_MS);
  var k = breaths * times.length;
  while (breathStepTime(k + 1) <= at) k++;
  return k;
}

function breathAnimation() {
  var list = document.getElementById("start-btn").getAnimations({ subtree: true });
  for (var i = 0; i < list.length; i++) if (list[i].animationName === "breathe") return list[i];
  return null;
}

// Draws the ring at step `k` and waits for the next; stops while hidden or stopped.
function breathStep(k) {
  clearTimeout(breathTimer);
  breathTimer = 0;
  if (document.visibilityState === "hidden") return;
  if (!document.getElementById("start-btn").classList.contains("active")) return;
  var animation = breathAnimation();
  if (animation) animation.currentTime = breathStepTime(k);
  breathTimer = setTimeout(function () {
    breathStep(k + 1);
  }, Math.max(0, breathStepTime(k + 1) - (performance.now() - breathStart)));
}

function startBreathing() {
  breathStart = performance.now();
  breathStep(0);
}

// After the window was hidden: on from where the breath is now.
function resumeBreathing() {
  breathStep(breathStepAt(performance.now() - breathStart));
}

function countsOf(map) {
  if (!map || typeof map !== "object") return 0;
  var sum = 0;
  Object.keys(map).forEach(function (k) {
    var n = Number(map[k]);
    if (isFinite(n)) sum += n;
  });
  return sum;
}

// The day's done, skipped and snoozed outcomes together; 0 when they cannot be read.
function todayActionTotal() {
  return invoke("get_tracking")
    .then(function (reply) {
      var data = parseReplyJson(reply);
      var days = data && typeof data === "object" ? data.days : null;
      var day = days && typeof days === "object" && hasOwn(days, todayStr()) ? days[todayStr()] : null;
      if (!day || typeof day !== "object") return 0;
      return countsOf(day.done) + countsOf(day.skipped) + countsOf(day.snoozed);
    })
    .catch(function () {
      return 0;
    });
}

// A stop opens the progress view only when something happened since this button's last start.
function onStartClick() {
  if (!isActive) {
    return todayActionTotal()
      .then(function (total) {
        statsBaseline = total;
        return invoke("start_tivolo");
      })
      .then(function () {
        isActive = true;
        swapHomeState(true);
      }, ignoreRejection);
  }
  return invoke("stop_tivolo").then(function () {
    isActive = false;
    swapHomeState(false);
    return todayActionTotal().then(function (total) {
      if (total > statsBaseline) return showProgress();
      return undefined;
    });
  }, ignoreRejection).catch(ignoreRejection);
}

function syncTimers() {
  return invoke("get_timers").then(
    function (reply) {
      var value;
      try {
        value = parseReplyJson(reply);
      } catch (e) {
        value = null;
      }
      timers = value && typeof value === "object" && !Array.isArray(value) ? value : {};
    },
    function () {
      timers = {};
    }
  );
}

// Ring lengths in CSS pixels, measured once per ring and again only when its box changes size;
// the resize observer runs after layout, so measuring there forces none.
var ringLengths = new WeakMap();
var ringSizes = typeof ResizeObserver === "function" ? new ResizeObserver(measureRings) : null;

function measureRings(entries) {
  entries.forEach(function (entry) {
    var svg = entry.target;
    var rect = svg.querySelector("rect");
    if (!svg.isConnected) {
      ringSizes.unobserve(svg);
      return;
    }
    if (rect) ringLengths.set(rect, rect.getTotalLength());
  });
}

// The ring's length in device pixels; 0 while not yet measured, which draws every step.
function ringDevicePixels(rect) {
  var length = ringLengths.get(rect);
  if (length === undefined) {
    ringLengths.set(rect, 0);
    if (ringSizes && rect.ownerSVGElement) ringSizes.observe(rect.ownerSVGElement);
    return 0;
  }
  return length * (window.devicePixelRatio || 1);
}

function setClass(el, name, on) {
  if (el.classList.contains(name) !== on) el.classList.toggle(name, on);
}

// Each running row's outline fills as its countdown runs; a new countdown jumps back to
// empty at once instead of running backwards. A 30-minute countdown moves its ring one device
// pixel every few seconds: a step smaller than that is not drawn, so the ring is neither
// restyled nor re-rastered, and no transition keeps the page producing frames for nothing.
function drawRings() {
  var now = Date.now();
  document.querySelectorAll("#active-list .r-row").forEach(function (row) {
    var rect = row.querySelector(".r-ring rect");
    if (!rect) return;
    var key = row.getAttribute("data-key");
    var pair = hasOwn(timers, key) ? timers[key] : null;
    var running = isActive && Array.isArray(pair) && !snoozedSet.has(key);
    setClass(row, "timing", running);
    if (!running) return;
    var start = Number(pair[0]);
    var length = Number(pair[1]);
    var p = length > 0 ? (now - start) / length : 0;
    if (!(p > 0)) p = 0;
    if (p > 1) p = 1;
    var previous = parseFloat(rect.getAttribute("data-p")) || 0;
    var pixels = ringDevicePixels(rect);
    var visible = pixels === 0 || Math.abs(p - previous) * pixels >= 1 || (p === 1 && previous !== 1);
    if (!visible) {
      // An unseen forward step still ends a jump back, so the next step animates.
      if (p >= previous) setClass(rect, "no-anim", false);
      return;
    }
    setClass(rect, "no-anim", p < previous);
    // The 0.25-s move goes by whole device pixels, as a linear move drawn at the screen's
    // resolution would: one frame for each pixel instead of one for each display refresh.
    var timing = pixels > 0 ? "steps(" + Math.max(1, Math.round(Math.abs(p - previous) * pixels)) + ", end)" : "";
    if (rect.ringTiming !== timing) {
      rect.ringTiming = timing;
      rect.style.transitionTimingFunction = timing;
    }
    rect.setAttribute("data-p", String(p));
    rect.style.strokeDashoffset = String(100 - 100 * p);
  });
}

function startRingTimers() {
  setInterval(whenVisible(function () {
    // Stopped reminders have no countdowns: nothing to ask the native side every second.
    if (!isActive) {
      timers = {};
      return;
    }
    syncTimers();
  }), 1000);
  setInterval(whenVisible(function () {
    drawRings();
  }), 250);
}

function initNavigation() {
  document.getElementById("nav-home").addEventListener("click", function () {
    showCenter("home");
  });
  document.getElementById("nav-settings").addEventListener("click", function () {
    showCenter("settings");
  });
  document.getElementById("nav-progress").addEventListener("click", function () {
    showProgress();
  });
}

function initStartButton() {
  document.getElementById("start-btn").addEventListener("click", onStartClick);
}
// ---- end of home view ----

// ==== Progress view ====
// Today's summary and the past week, from the statistics record and the last-done times.
var lastTracking = null;
var lastDoneTimes = {};
var detailsOpen = false;

function initProgressView() {
  document.getElementById("stats-back").addEventListener("click", function () {
    showCenter("home");
  });
  document.getElementById("stats-details").addEventListener("click", function () {
    setDetailsOpen(!detailsOpen);
  });
}

// The reply is JSON text; anything unreadable counts as a record without days.
function parseTracking(reply) {
  var record;
  try {
    record = parseReplyJson(reply);
  } catch (e) {
    record = null;
  }
  if (!isPlainObject(record)) return { days: {} };
  return { days: isPlainObject(record.days) ? record.days : {} };
}

// `stillWanted`, when given, is asked once the data is in: a caller that has moved on since
// (the tour, a step further or back) gets no view change under it.
async function showProgress(stillWanted) {
  var tracking;
  var times;
  try {
    tracking = parseTracking(await invoke("get_tracking"));
  } catch (e) {
    tracking = { days: {} };
  }
  try {
    times = parseReplyJson(await invoke("get_last_done"));
  } catch (e) {
    times = null;
  }
  if (typeof stillWanted === "function" && !stillWanted()) return;
  lastTracking = tracking;
  lastDoneTimes = isPlainObject(times) ? times : {};
  setDetailsOpen(false);
  renderProgress();
  replayDayBlockEntry();
  showCenter("progress");
  // Only a shown view scrolls.
  document.getElementById("progress-view").scrollTop = 0;
}

// The day block slides in at every opening (from the top of the view), also when the view was
// already shown.
function replayDayBlockEntry() {
  var block = document.querySelector("#progress-view .day-block");
  block.style.animation = "none";
  void block.offsetWidth;
  block.style.animation = "";
}

// Hashes the seed's UTF-16 code units (h = h * 31 + c, wrapping at 2^32), so a day always
// picks the same text.
function stableIndex(seed, length) {
  var h = 0;
  var text = String(seed);
  for (var i = 0; i < text.length; i++) h = (Math.imul(h, 31) + text.charCodeAt(i)) >>> 0;
  return h % length;
}

function reminderMeta(key) {
  var entry = findReminder(key);
  if (entry) return { name: reminderName(entry), icon: entry.icon || "sparkles", color: entry.color };
  return {
    name: drawnText(customNameFromKey(String(key))),
    icon: "sparkles",
    color: "var(--accent)",
  };
}

function catalogueIndex(key) {
  for (var i = 0; i < allReminders.length; i++) {
    if (allReminders[i].key === key) return i;
  }
  return Infinity;
}

// Counted at local noon, so a daylight-saving change on the way never skips or repeats a day.
function dateOffset(n) {
  var now = new Date();
  return localDateText(new Date(now.getFullYear(), now.getMonth(), now.getDate() - n, 12));
}

function dayLabel(n, dayText) {
  if (n === 0) return t("today");
  if (n === 1) return t("yesterday");
  var parts = String(dayText).split("-").map(Number);
  var date = new Date(parts[0], parts[1] - 1, parts[2]);
  return date.toLocaleDateString(LOCALE[getLang()], { weekday: "short", day: "numeric", month: "short" });
}

// The done counts of a day record as [key, count] pairs in record order; anything that is
// not a positive number counts as nothing.
function doneEntries(dayRecord) {
  if (!isPlainObject(dayRecord) || !isPlainObject(dayRecord.done)) return [];
  return Object.keys(dayRecord.done)
    .map(function (key) {
      return [key, dayRecord.done[key]];
    })
    .filter(function (pair) {
      return typeof pair[1] === "number" && isFinite(pair[1]) && pair[1] > 0;
    });
}

function lastDoneOf(key) {
  var v = hasOwn(lastDoneTimes, key) ? lastDoneTimes[key] : 0;
  return typeof v === "number" && isFinite(v) ? v : 0;
}

function orderDayBlock(entries) {
  return entries.slice().sort(function (a, b) {
    if (b[1] !== a[1]) return b[1] - a[1];
    var ta = lastDoneOf(a[0]);
    var tb = lastDoneOf(b[0]);
    if (tb !== ta) return tb - ta;
    var ia = catalogueIndex(a[0]);
    var ib = catalogueIndex(b[0]);
    return ia === ib ? 0 : ia < ib ? -1 : 1;
  });
}

function fillOnce(text, placeholder, value) {
  return String(text).replace(placeholder, function () {
    return value;
  });
}

function renderDayBlock(today, dayText) {
  var texts = dayblockTexts();
  var ico = document.getElementById("day-block-ico");
  var head;
  var sub;
  var icon;
  var color;
  var entries = orderDayBlock(doneEntries(today));
  if (entries.length === 0) {
    var late = new Date().getHours() >= 15;
    var pairs = late ? texts.zeroLate : texts.zeroEarly;
    var pair = pairs[stableIndex(dayText + (late ? "late" : "early"), pairs.length)];
    head = pair[0];
    sub = pair[1];
    icon = late ? "moon" : "sun";
    color = "var(--accent)";
  } else {
    var key = entries[0][0];
    var meta = reminderMeta(key);
    var builtIn = !isCustomKey(key) && hasOwn(texts.heads, key);
    var textKey = builtIn ? key : "custom";
    head = fillOnce(fillOnce(texts.heads[textKey], "{count}", timesLabel(entries[0][1])), "{title}", meta.name);
    var subs = texts.subs[textKey];
    sub = subs[stableIndex(dayText + key, subs.length)];
    icon = meta.icon;
    color = meta.color;
  }
  ico.className = "ti ti-" + icon + " day-block-ico";
  ico.style.color = color;
  document.getElementById("day-block-head").textContent = head;
  document.getElementById("day-block-sub").textContent = sub;
  var details = document.getElementById("stats-details");
  details.classList.toggle("hidden", entries.length === 0);
  document.getElementById("stats-details-label").textContent = texts.details;
  if (entries.length === 0) setDetailsOpen(false);
}

// A figure of the progress view is one row for a screen reader: its label and its number
// ("Drink water: 12 done"), a stop of its list's arrows.
function figureRow(row, label, count) {
  row.setAttribute("role", "listitem");
  row.setAttribute("aria-label", label + ": " + count + " " + t("done"));
  row.tabIndex = -1;
  Array.prototype.forEach.call(row.children, function (child) {
    child.setAttribute("aria-hidden", "true");
  });
}

function renderTodayDetails(today) {
  var list = document.getElementById("today-stats-list");
  list.textContent = "";
  var entries = doneEntries(today).sort(function (a, b) {
    return b[1] - a[1];
  });
  entries.forEach(function (pair) {
    var meta = reminderMeta(pair[0]);
    var row = document.createElement("div");
    row.className = "stat-row";
    var ico = iconElement(meta.icon);
    ico.style.color = meta.color;
    var name = document.createElement("div");
    name.className = "stat-name";
    name.textContent = meta.name;
    var count = document.createElement("div");
    count.className = "stat-count";
    var num = document.createElement("div");
    num.className = "stat-num done";
    num.textContent = String(pair[1]);
    var lbl = document.createElement("div");
    lbl.className = "stat-lbl";
    lbl.textContent = t("done");
    count.append(num, lbl);
    row.append(ico, name, count);
    figureRow(row, meta.name, pair[1]);
    list.appendChild(row);
  });
  syncRoving(list);
}

function dayTotal(dayRecord) {
  return doneEntries(dayRecord).reduce(function (sum, pair) {
    return sum + pair[1];
  }, 0);
}

function renderWeek(days) {
  var list = document.getElementById("week-stats-list");
  list.textContent = "";
  var week = [];
  for (var n = 0; n < 7; n++) {
    var dayText = dateOffset(n);
    week.push({ n: n, dayText: dayText, total: dayTotal(days[dayText]) });
  }
  var scale = Math.max.apply(null, week.map(function (d) {
    return d.total;
  }).concat([1]));
  week.forEach(function (d) {
    var row = document.createElement("div");
    row.className = "week-row";
    var label = document.createElement("div");
    label.className = "week-day";
    label.textContent = dayLabel(d.n, d.dayText);
    var bar = document.createElement("div");
    bar.className = "week-bar";
    var fill = document.createElement("div");
    fill.className = "week-fill";
    fill.style.width = Math.round((d.total / scale) * 100) + "%";
    bar.appendChild(fill);
    var total = document.createElement("div");
    total.className = "week-total";
    var num = document.createElement("b");
    num.textContent = String(d.total);
    total.append(num, " " + t("done"));
    row.append(label, bar, total);
    figureRow(row, dayName(d.n, d.dayText), d.total);
    list.appendChild(row);
  });
  syncRoving(list);
}

// A day as a screen reader says it: "Today", "Yesterday", "Monday 3 February".
function dayName(n, dayText) {
  if (n < 2) return dayLabel(n, dayText);
  var parts = String(dayText).split("-").map(Number);
  var date = new Date(parts[0], parts[1] - 1, parts[2]);
  return date.toLocaleDateString(LOCALE[getLang()], { weekday: "long", day: "numeric", month: "long" });
}

function renderProgress() {
  var days = lastTracking && isPlainObject(lastTracking.days) ? lastTracking.days : {};
  var dayText = dateOffset(0);
  var today = hasOwn(days, dayText) ? days[dayText] : {};
  renderDayBlock(today, dayText);
  renderTodayDetails(today);
  renderWeek(days);
}

function setDetailsOpen(open) {
  detailsOpen = !!open;
  var wrap = document.getElementById("today-stats-wrap");
  var details = document.getElementById("stats-details");
  wrap.classList.toggle("open", detailsOpen);
  // Folded, its rows take no focus.
  wrap.inert = !detailsOpen;
  details.classList.toggle("open", detailsOpen);
  details.setAttribute("aria-expanded", detailsOpen ? "true" : "false");
  sayAgain(details);
}
// ---- end of progress view ----

// ==== Settings panel and language ====
// Every row shows its value as a chip that steps on a click, or as a switch; each change goes
// to the native side at once. The chips and switches are the page's only copy of these values.
var durationOptions = [3, 5, 8, 10];
var positionOptions = ["top-right", "top-left", "bottom-right", "bottom-left"];
var sizeOptions = ["small", "medium", "large"];
var snoozeOptions = [2, 5, 10];
var idleMinOptions = [3, 5, 10, 15];
var volumeOptions = [0.25, 0.5, 1.0];
var LANG_ORDER = ["nl", "en", "es"];
var LEGACY_POS = {
  Rechtsboven: "top-right",
  Linksboven: "top-left",
  Rechtsonder: "bottom-right",
  Linksonder: "bottom-left",
};
var PREVIEW_COOLDOWN_MS = 1500;

// A dependent row (or element, for the day chips) and the switch it hangs on.
var DEPENDENT_ROWS = [
  { inside: "setting-idle-min", on: "setting-idle" },
  { inside: "setting-volume", on: "setting-sound" },
  { inside: "sched-start-h", on: "setting-schedule" },
  { inside: "sched-end-h", on: "setting-schedule" },
  { self: "sched-days", on: "setting-schedule" },
];

function isLangCode(code) {
  return LANG_ORDER.indexOf(code) >= 0;
}

function detectLang() {
  var stored = null;
  try {
    stored = window.localStorage.getItem("wempo_lang");
  } catch (e) {
    stored = null;
  }
  if (isLangCode(stored)) return stored;
  var tag = String(navigator.language || "en").toLowerCase().split("-")[0];
  return isLangCode(tag) ? tag : "en";
}

function normalizePos(value) {
  if (positionOptions.indexOf(value) >= 0) return value;
  if (hasOwn(LEGACY_POS, value)) return LEGACY_POS[value];
  return "top-right";
}

function volumeKeyFor(volume) {
  if (volume <= 0.3) return "vol.soft";
  if (volume >= 0.8) return "vol.loud";
  return "vol.medium";
}

function setChip(id, attr, value, text) {
  var chip = document.getElementById(id);
  chip.setAttribute(attr, String(value));
  chip.textContent = text;
}

// The chips of whole numbers are spin buttons over their options; a stored value outside them
// still shows, and counts as its own number.
function setSpinChip(id, attr, options, value, text) {
  setChip(id, attr, value, text);
  var el = document.getElementById(id);
  setSpinValue(el, text, Math.max.apply(null, options), Math.min.apply(null, options), Number(value) || 0);
}

function setDurationValue(secs) {
  setSpinChip("setting-duration", "data-secs", durationOptions, secs, secs + " " + t("sec"));
}
function setPositionValue(pos) {
  setChip("setting-position", "data-pos", pos, t("pos." + pos));
}
function setSizeValue(size) {
  var value = sizeOptions.indexOf(size) >= 0 ? size : "medium";
  setChip("setting-size", "data-size", value, t("size." + value));
}
function setSnoozeValue(minutes) {
  setSpinChip("setting-snooze", "data-min", snoozeOptions, minutes, minutes + " " + t("min"));
}
function setIdleValue(minutes) {
  setSpinChip("setting-idle-min", "data-min", idleMinOptions, minutes, minutes + " " + t("min"));
}
function setVolumeValue(volume) {
  setChip("setting-volume", "data-vol", volume, t(volumeKeyFor(volume)));
}
function setLanguageValue() {
  var chip = document.getElementById("setting-language");
  chip.textContent = LANG_NAMES[getLang()];
  chip.setAttribute("lang", getLang());
}

// The stepping chips: what each holds, how it shows a value, what it sends. A chip of whole
// numbers is a spin button named by its row and its unit (`name`, `unit`).
var SETTING_CHIPS = [
  { id: "setting-duration", attr: "data-secs", options: durationOptions, whole: true, fallback: 5,
    show: setDurationValue, command: "set_popup_duration", arg: "secs", name: "popupDuration", unit: "sec" },
  { id: "setting-position", attr: "data-pos", options: positionOptions, whole: false, fallback: "top-right",
    show: setPositionValue, command: "set_popup_position", arg: "position" },
  { id: "setting-size", attr: "data-size", options: sizeOptions, whole: false, fallback: "medium",
    show: setSizeValue, command: "set_popup_size", arg: "size" },
  { id: "setting-snooze", attr: "data-min", options: snoozeOptions, whole: true, fallback: 5,
    show: setSnoozeValue, command: "set_snooze_duration", arg: "minutes", name: "snoozeDuration", unit: "min" },
  { id: "setting-idle-min", attr: "data-min", options: idleMinOptions, whole: true, fallback: 5,
    show: setIdleValue, command: "set_idle_minutes", arg: "minutes", name: "awayAfter", unit: "min" },
];

function readChip(chip) {
  var raw = document.getElementById(chip.id).getAttribute(chip.attr);
  if (!chip.whole) return raw || "";
  var n = Number(raw);
  return raw !== null && raw !== "" && Number.isInteger(n) ? n : NaN;
}

// dir 1 (or none) is the click's step forward; -1 steps back, for the arrow keys.
function nextOption(options, current, dir) {
  var i = options.indexOf(current);
  if (i < 0) return options[0];
  return options[(i + (dir < 0 ? options.length - 1 : 1)) % options.length];
}

function nextVolume(current, dir) {
  var i = volumeOptions.indexOf(current);
  return i < 0 ? 1.0 : nextOption(volumeOptions, current, dir);
}

function stepChip(chip, dir) {
  return setChipOption(chip, nextOption(chip.options, readChip(chip), dir));
}

// Shows the option and sends it. A spin button is heard through its value; a chip that names
// its value is read again.
function setChipOption(chip, value) {
  chip.show(value);
  if (!chip.unit) sayAgain(document.getElementById(chip.id));
  var args = {};
  args[chip.arg] = value;
  return invokeChange(chip.command, args).catch(ignoreRejection);
}

function stepVolume(dir) {
  var next = nextVolume(parseFloat(document.getElementById("setting-volume").getAttribute("data-vol")), dir);
  setVolumeValue(next);
  sayAgain(document.getElementById("setting-volume"));
  return invokeChange("set_sound_volume", { volume: next }).catch(ignoreRejection);
}

function stepLanguage(dir) {
  var next = nextOption(LANG_ORDER, getLang(), dir);
  setLang(next);
  return invokeChange("set_language", { lang: next }).catch(ignoreRejection).then(function () {
    applyLanguage();
    sayAgain(document.getElementById("setting-language"));
  });
}

// "Popup duration, sec": the name of a spin button chip, in the current language.
function labelSettingSpins() {
  SETTING_CHIPS.forEach(function (chip) {
    if (chip.unit) document.getElementById(chip.id).setAttribute("aria-label", t(chip.name) + ", " + t(chip.unit));
  });
}

// A switch is named by its row's label, and tells a screen reader whether it is on.
function setSwitch(el, on) {
  el.classList.toggle("on", on);
  el.classList.toggle("off", !on);
  el.setAttribute("aria-checked", on ? "true" : "false");
}

function switchIsOn(id) {
  var el = document.getElementById(id);
  return !!el && el.classList.contains("on");
}

// What a switch sends; the schedule switch has its own handler and sends nothing here.
var SWITCH_COMMANDS = {
  "setting-sound": "set_sound",
  "setting-darkmode": "set_dark_mode",
  "setting-autostart": "set_autostart",
  "setting-idle": "set_idle_pause",
  "setting-fullscreen": "set_fullscreen_pause",
};

async function onSwitchClick(el) {
  var on = !el.classList.contains("on");
  setSwitch(el, on);
  syncDependentRows();
  var command = SWITCH_COMMANDS[el.id];
  if (!command) return;
  try {
    await invokeChange(command, { enabled: on });
  } catch (e) {
    // The read-back after the refusal sets the switch to what the native side holds.
    return;
  }
  // The theme follows only once the native side (which themes the popup too) has it.
  if (el.id === "setting-darkmode") document.body.classList.toggle("dark", on);
}

function previewPopup() {
  var btn = document.getElementById("test-popup-btn");
  btn.disabled = true;
  setTimeout(function () {
    btn.disabled = false;
  }, PREVIEW_COOLDOWN_MS);
  return invoke("test_popup").catch(ignoreRejection);
}

function initSettingsPanel() {
  SETTING_CHIPS.forEach(function (chip) {
    var el = document.getElementById(chip.id);
    el.addEventListener("click", function () {
      stepChip(chip);
    });
    keyControl(el, function () {
      stepChip(chip);
    }, function (dir) {
      stepChip(chip, dir);
    });
    if (chip.unit) {
      spinKeys(el, optionSpin(chip.options, Number, function () {
        return Math.max(0, chip.options.indexOf(readChip(chip)));
      }, function (i) {
        setChipOption(chip, chip.options[i]);
      }));
    }
  });
  var volume = document.getElementById("setting-volume");
  volume.addEventListener("click", function () {
    stepVolume();
  });
  keyControl(volume, stepVolume, stepVolume);
  var language = document.getElementById("setting-language");
  language.addEventListener("click", function () {
    stepLanguage();
  });
  keyControl(language, stepLanguage, stepLanguage);
  document.querySelectorAll(".s-toggle").forEach(function (el) {
    el.addEventListener("click", function () {
      onSwitchClick(el);
    });
  });
  document.getElementById("test-popup-btn").addEventListener("click", previewPopup);
}

function initDefaultSettingValues() {
  setDurationValue(5);
  setPositionValue("top-right");
  setSizeValue("medium");
  setSnoozeValue(5);
  setIdleValue(5);
  setVolumeValue(0.5);
  syncDependentRows();
}

// A stored value of the wrong type stops the load (the caller reports it); a missing one is skipped.
function savedValue(saved, key, type) {
  if (!isPlainObject(saved)) throw new TypeError("saved settings are not a record");
  var value = saved[key];
  if (value === undefined || value === null) return undefined;
  if (typeof value !== type || (type === "number" && !isFinite(value))) {
    throw new TypeError("saved " + key + " is not a " + type);
  }
  return value;
}

function savedWhole(saved, key) {
  var value = savedValue(saved, key, "number");
  if (value !== undefined && !Number.isInteger(value)) throw new TypeError("saved " + key + " is not whole");
  return value;
}

function applySavedPopupValues(saved) {
  var duration = savedWhole(saved, "popup_duration");
  if (duration) setDurationValue(duration);
  var position = savedValue(saved, "popup_position", "string");
  if (position) setPositionValue(normalizePos(position));
  setSizeValue(savedValue(saved, "popup_size", "string") || "medium");
  setSnoozeValue(savedWhole(saved, "snooze_duration") || 5);
  setIdleValue(savedWhole(saved, "idle_minutes") || 5);
  var volume = savedValue(saved, "sound_volume", "number");
  if (volume) setVolumeValue(volume);
}

function applySavedSwitches(saved) {
  if (savedValue(saved, "dark_mode", "boolean") === true) {
    setSwitch(document.getElementById("setting-darkmode"), true);
    document.body.classList.add("dark");
  }
  if (savedValue(saved, "sound_enabled", "boolean") === true) setSwitch(document.getElementById("setting-sound"), true);
  if (savedValue(saved, "idle_pause", "boolean") === true) setSwitch(document.getElementById("setting-idle"), true);
  syncDependentRows();
  if (savedValue(saved, "fullscreen_pause", "boolean") === true) {
    setSwitch(document.getElementById("setting-fullscreen"), true);
  }
}

function setAutostartSwitch(on) {
  if (on === true) setSwitch(document.getElementById("setting-autostart"), true);
}

// The row that holds an element: the child of its section.
function settingsRowOf(el) {
  while (el && el.parentElement && !el.parentElement.classList.contains("sv-section")) el = el.parentElement;
  return el && el.parentElement ? el : null;
}

function syncDependentRows() {
  DEPENDENT_ROWS.forEach(function (dep) {
    var el = dep.self ? document.getElementById(dep.self) : settingsRowOf(document.getElementById(dep.inside));
    if (!el) return;
    el.classList.toggle("disabled", !switchIsOn(dep.on));
    setControlsOff(el, !switchIsOn(dep.on));
  });
}

// The controls of a row that is off take neither clicks (its style) nor focus and keys.
// A group of controls (the day chips) stays one Tab stop.
function setControlsOff(row, off) {
  row.querySelectorAll('button, [role="button"], [role="spinbutton"], [role="checkbox"]').forEach(function (el) {
    el.tabIndex = off ? -1 : 0;
    if (off) el.setAttribute("aria-disabled", "true");
    else el.removeAttribute("aria-disabled");
  });
  if (!off) syncRoving(row);
}

// Shows every chip again from its own attribute; unreadable, empty or zero values show the default.
function reshowSettingChips() {
  SETTING_CHIPS.forEach(function (chip) {
    var value = readChip(chip);
    chip.show(value ? value : chip.fallback);
  });
  var volume = parseFloat(document.getElementById("setting-volume").getAttribute("data-vol"));
  setVolumeValue(volume ? volume : 0.5);
}

function isShown(id, shownClass) {
  var el = document.getElementById(id);
  if (!el) return false;
  return shownClass ? el.classList.contains(shownClass) : !el.classList.contains("hidden");
}

function applyLanguage() {
  applyStatic();
  document.documentElement.lang = getLang();
  setLanguageValue();
  labelSettingSpins();
  setHomeTexts();
  setQuote();
  reshowSettingChips();
  setCustomInterval(customIntervalSecs());
  updateCustomPreview();
  document.getElementById("custom-save").textContent = t(editingKey ? "save" : "add");
  renderSchedDays();
  labelSchedParts();
  labelTodayPickers();
  labelDndChips();
  renderPool();
  renderActiveList();
  renderTodayList();
  if (isShown("progress-view")) renderProgress();
  if (currentInfoKey !== null && isShown("info-overlay")) populateInfoCard(currentInfoKey);
  if (tourIsOpen()) {
    renderTourText();
    positionTour();
  }
  if (isShown("update-bar", "show")) showUpdateBar();
}
// ---- end of settings panel ----

// ==== Custom reminder form ====
// The user's own reminders: a title, an optional extra line and an interval. The page makes the
// key from the title; the same form edits an existing one (texts and interval, never the key).
var CUSTOM_DEFAULT_SECS = 1800;
var REVEAL_MS = 440;
var editingKey = null;
var customSavePending = false;

function customFormIsOpen() {
  return document.getElementById("custom-form").getAttribute("data-open") === "1";
}

function initCustomForm() {
  var title = document.getElementById("custom-title");
  var sub = document.getElementById("custom-sub");
  document.getElementById("add-custom-btn").addEventListener("click", function () {
    if (customFormIsOpen()) closeCustomForm();
    else openCustomForm();
  });
  [title, sub].forEach(function (field) {
    field.addEventListener("input", updateCustomPreview);
    field.addEventListener("keydown", function (e) {
      if (e.isComposing) return;
      if (e.key === "Enter") {
        e.preventDefault();
        saveCustomReminder();
      } else if (e.key === "Escape") {
        e.preventDefault();
        e.stopPropagation();
        closeCustomForm();
      }
    });
  });
  var interval = document.getElementById("custom-interval");
  interval.addEventListener("click", function () {
    stepCustomInterval();
  });
  keyControl(interval, stepCustomInterval, stepCustomInterval);
  document.getElementById("custom-cancel").addEventListener("click", closeCustomForm);
  document.getElementById("custom-save").addEventListener("click", saveCustomReminder);
  setCustomInterval(CUSTOM_DEFAULT_SECS);
  updateCustomPreview();
}

function customIntervalSecs() {
  var secs = Number(document.getElementById("custom-interval").getAttribute("data-secs"));
  return Number.isInteger(secs) && secs > 0 ? secs : CUSTOM_DEFAULT_SECS;
}

function setCustomInterval(secs) {
  var el = document.getElementById("custom-interval");
  el.setAttribute("data-secs", String(secs));
  el.textContent = getIntervalLabel(secs);
  // Named in the label's own case: the label is shown in capitals.
  el.setAttribute("aria-label", t("customHowOften") + " " + getIntervalLabel(secs));
}

// dir -1 steps back (the arrow keys).
function stepCustomInterval(dir) {
  var secs = customIntervalSecs();
  setCustomInterval(dir < 0 ? previousInterval(secs) : nextInterval(secs));
  sayAgain(document.getElementById("custom-interval"));
}

function updateCustomPreview() {
  var title = document.getElementById("custom-title").value.trim();
  var sub = document.getElementById("custom-sub").value.trim();
  var cpTitle = document.getElementById("cp-title");
  cpTitle.textContent = title || t("customWhatPh");
  cpTitle.classList.toggle("empty", !title);
  document.getElementById("cp-sub").textContent = sub || t("ownReminderDefault");
  document.getElementById("custom-save").disabled = !title;
}

function openCustomForm(key) {
  // Only custom reminders are edited here; anything else opens an empty form.
  var entry = isCustomKey(key) ? findReminder(key) : null;
  editingKey = entry ? entry.key : null;
  var title = document.getElementById("custom-title");
  title.value = entry ? reminderName(entry) : "";
  var sub = entry && entry.sub && entry.sub !== t("ownReminderDefault") ? drawnText(entry.sub) : "";
  document.getElementById("custom-sub").value = sub;
  setCustomInterval(entry ? intervalOf(entry.key) : CUSTOM_DEFAULT_SECS);
  document.getElementById("custom-save").textContent = t(entry ? "save" : "add");
  updateCustomPreview();
  var form = document.getElementById("custom-form");
  showSoft(form, "flex");
  title.focus({ preventScroll: true });
  revealInPanel(form, document.getElementById("pool-panel"));
}

function closeCustomForm() {
  var form = document.getElementById("custom-form");
  keepFocusFrom(form, function () {
    return document.getElementById("add-custom-btn");
  });
  hideSoft(form);
  editingKey = null;
  document.getElementById("custom-save").textContent = t("add");
}

// Keeps the unfolding form in view: for the length of the unfold, scroll the panel a part of
// the way toward the form's bottom edge on every frame.
function revealInPanel(el, panel) {
  var start = performance.now();
  function step() {
    var overflow = el.getBoundingClientRect().bottom + 14 - panel.getBoundingClientRect().bottom;
    if (overflow > 0) panel.scrollTop += reducedMotion ? overflow : Math.ceil(overflow * 0.35);
    if (performance.now() - start < REVEAL_MS) requestAnimationFrame(step);
  }
  requestAnimationFrame(step);
}

// Lower-cased without regard to the locale; every run of what is neither a letter nor a number
// becomes one "_", none at the ends.
function customSlug(title) {
  return String(title)
    .toLowerCase()
    .replace(/[^\p{L}\p{N}]+/gu, "_")
    .replace(/^_+|_+$/g, "");
}

// A title of only punctuation, spaces or symbols slugs to nothing; a bare "custom_" would be
// a key the page's own loader refuses, so such a reminder is called "reminder".
function newCustomKey(title) {
  var base = "custom_" + (customSlug(title) || "reminder");
  if (!findReminder(base)) return base;
  for (var n = 2; ; n++) {
    if (!findReminder(base + "_" + n)) return base + "_" + n;
  }
}

async function saveCustomReminder() {
  var title = document.getElementById("custom-title").value.trim();
  if (!title || customSavePending) return;
  var sub = document.getElementById("custom-sub").value.trim();
  var secs = customIntervalSecs();
  var key = editingKey || newCustomKey(title);
  var editing = !!editingKey;
  var args = { name: key, title: title, subtitle: sub || t("ownReminderDefault"), interval: secs };
  customSavePending = true;
  try {
    await invokeChange(editing ? "update_custom_reminder" : "add_custom_reminder", args);
  } catch (e) {
    // The form stays open with what the user typed; nothing changed.
    return;
  } finally {
    customSavePending = false;
  }
  if (editing) {
    var entry = findReminder(key);
    // Deleted while the reply was on its way: nothing left to update.
    if (entry) {
      entry.name = title;
      entry.sub = sub;
      defaultIntervals[key] = secs;
    }
  } else {
    allReminders.push({ key: key, name: title, sub: sub, color: CUSTOM_COLOR, icon: CUSTOM_ICON });
    defaultIntervals[key] = secs;
    if (activeKeys.indexOf(key) < 0) activeKeys.push(key);
  }
  renderPool();
  renderActiveList();
  closeCustomForm();
}
// ---- end of custom reminder form ----

// ==== Work-hours schedule ====
// The page owns the work-hours rule: it stores it through the native side and reports, at load,
// after each change and every 30 s, whether now lies outside it.
var WEEKDAY_KEYS = ["day.mon", "day.tue", "day.wed", "day.thu", "day.fri", "day.sat", "day.sun"];
var SCHED_EVAL_MS = 30000;
var schedule = defaultSchedule();
var schedEvalInterval = null;

function defaultSchedule() {
  return { enabled: false, start: "09:00", end: "17:00", days: [true, true, true, true, true, true, true] };
}

// "HH:MM" -> [hour, minute] as decimal integers; a part that is not a number reads as 0.
function schedParts(text) {
  const [h, m] = String(text).split(":");
  const hour = parseInt(h, 10);
  const minute = parseInt(m, 10);
  return [Number.isFinite(hour) ? hour : 0, Number.isFinite(minute) ? minute : 0];
}

// A stored time is taken only when it reads as a clock time; anything else keeps the page's value.
function isClockText(text) {
  const m = /^(\d{1,2}):(\d{1,2})$/.exec(typeof text === "string" ? text : "");
  return Boolean(m) && Number(m[1]) < 24 && Number(m[2]) < 60;
}

function reflectScheduleToggle() {
  setSwitch(document.getElementById("setting-schedule"), schedule.enabled);
  // The time rows and day chips are dependent rows of the settings panel.
  syncDependentRows();
}

function setSchedTimeDisplay() {
  const [sh, sm] = String(schedule.start).split(":");
  const [eh, em] = String(schedule.end).split(":");
  [["sched-start-h", sh, 23], ["sched-start-m", sm, 59], ["sched-end-h", eh, 23], ["sched-end-m", em, 59]].forEach(
    function (p) {
      var el = document.getElementById(p[0]);
      el.textContent = p[1] || "";
      setSpinValue(el, p[1] || "", p[2]);
    });
}

// The work-hours parts are named "Van – uur" and so on, in the current language.
function labelSchedParts() {
  var from = t("schedFrom");
  var to = t("schedTo");
  document.getElementById("sched-start-h").setAttribute("aria-label", partLabel(from, "hour"));
  document.getElementById("sched-start-m").setAttribute("aria-label", partLabel(from, "minute"));
  document.getElementById("sched-end-h").setAttribute("aria-label", partLabel(to, "hour"));
  document.getElementById("sched-end-m").setAttribute("aria-label", partLabel(to, "minute"));
}

function renderSchedDays() {
  const box = document.getElementById("sched-days");
  const spot = focusSpot(box);
  box.textContent = "";
  WEEKDAY_KEYS.forEach((key, i) => {
    const chip = document.createElement("button");
    chip.type = "button";
    chip.className = "sched-day" + (schedule.days[i] ? " on" : "");
    chip.dataset.day = String(i);
    chip.setAttribute("role", "checkbox");
    chip.setAttribute("aria-checked", schedule.days[i] ? "true" : "false");
    chip.textContent = t(key);
    box.appendChild(chip);
  });
  setControlsOff(box, !switchIsOn("setting-schedule"));
  restoreFocus(box, spot);
  syncRoving(box);
}

// which: "start" or "end"; part: "hour" or "minute". Neither part carries into the other.
// dir -1 steps back (the arrow keys).
function bumpSched(which, part, dir) {
  const [h, m] = schedParts(schedule[which]);
  if (part === "hour") setSchedPart(which, part, (h + (dir < 0 ? 23 : 1)) % 24);
  else setSchedPart(which, part, (m + (dir < 0 ? 45 : 15)) % 60);
}

function setSchedPart(which, part, value) {
  let [h, m] = schedParts(schedule[which]);
  if (part === "hour") h = value;
  else m = value;
  schedule[which] = clockPad(h) + ":" + clockPad(m);
  setSchedTimeDisplay();
  persistSchedule();
}

function persistSchedule() {
  const args = { enabled: schedule.enabled, start: schedule.start, end: schedule.end, days: schedule.days.slice() };
  invokeChange("set_schedule", args).then(evalSchedule, evalSchedule);
}

function scheduleInsideAt(now) {
  if (!schedule.enabled) return true;
  const day = (now.getDay() + 6) % 7;
  const minute = now.getHours() * 60 + now.getMinutes();
  const [sh, sm] = schedParts(schedule.start);
  const [eh, em] = schedParts(schedule.end);
  const s = sh * 60 + sm;
  const e = eh * 60 + em;
  const inRange = s <= e ? minute >= s && minute < e : minute >= s || minute < e;
  // An overnight window's morning part still needs today's day flag.
  return Boolean(schedule.days[day]) && inRange;
}

function evalSchedule() {
  invoke("set_outside_active", { active: !scheduleInsideAt(new Date()) }).catch(() => {});
}

function initSchedule() {
  // Registered after the settings panel's shared switch handler, so the marks end equal to `enabled`.
  document.getElementById("setting-schedule").addEventListener("click", () => {
    schedule.enabled = !schedule.enabled;
    reflectScheduleToggle();
    persistSchedule();
  });
  const parts = [
    ["sched-start-h", "start", "hour"],
    ["sched-start-m", "start", "minute"],
    ["sched-end-h", "end", "hour"],
    ["sched-end-m", "end", "minute"],
  ];
  for (const [id, which, part] of parts) {
    const el = document.getElementById(id);
    el.addEventListener("click", () => {
      if (schedule.enabled) bumpSched(which, part);
    });
    keyControl(el, () => {
      if (schedule.enabled) bumpSched(which, part);
    }, (dir) => {
      if (schedule.enabled) bumpSched(which, part, dir);
    });
    spinKeys(el, {
      min: 0,
      max: part === "hour" ? 23 : 59,
      page: part === "hour" ? 6 : 30,
      get: () => schedParts(schedule[which])[part === "hour" ? 0 : 1],
      set: (value) => {
        if (schedule.enabled) setSchedPart(which, part, value);
      },
    });
  }
  labelSchedParts();
  document.getElementById("sched-days").addEventListener("click", (ev) => {
    const chip = ev.target.closest(".sched-day");
    if (!chip || !schedule.enabled) return;
    const i = Number(chip.dataset.day);
    schedule.days[i] = !schedule.days[i];
    chip.classList.toggle("on", schedule.days[i]);
    chip.setAttribute("aria-checked", schedule.days[i] ? "true" : "false");
    persistSchedule();
  });
}

// The saved record's schedule fields; the caller catches a record that is not an object.
function applySavedSchedule(saved) {
  schedule.enabled = saved.schedule_enabled === true;
  if (saved.schedule_start && isClockText(saved.schedule_start)) schedule.start = saved.schedule_start;
  if (saved.schedule_end && isClockText(saved.schedule_end)) schedule.end = saved.schedule_end;
  const days = saved.schedule_days;
  if (Array.isArray(days) && days.length === 7 && days.every((d) => typeof d === "boolean")) schedule.days = days.slice();
  reflectScheduleToggle();
  setSchedTimeDisplay();
  renderSchedDays();
  evalSchedule();
}

function showScheduleAtStart() {
  reflectScheduleToggle();
  setSchedTimeDisplay();
  renderSchedDays();
  evalSchedule();
  if (schedEvalInterval === null) schedEvalInterval = setInterval(evalSchedule, SCHED_EVAL_MS);
}
// ---- end of work-hours schedule ----

// ==== Today list ====
// Fixed-time reminders for today, once or daily. They live only here, in local storage; a 30-s
// checker asks the native side for a one-time popup when an item's minute comes while reminders run.
// The list belongs to a day, `todayDateStr`, which follows the clock's date forward: a clock set back
// (a flat battery at start) drops nothing, and nothing of the list is due until the clock is on its
// day again (see rolloverIfNewDay). A minute the clock skipped (stepped on, the summer-time night, a
// sleep) still comes, once.
var PRESETS = [
  { key: "lunch", time: "12:30" },
  { key: "home", time: "17:00" },
];
var LEGACY_PRESET_TEXT = { Lunch: "lunch", "Naar huis": "home" };
var TODAY_STORE = "tivolo_today";
var HIDDEN_PRESETS_STORE = "wempo_hidden_presets";
var TODAY_CHECK_MS = 30000;
var TODAY_TEXT_MAX = 40;
var PICK_HOURS = Array.from({ length: 24 }, (_, i) => clockPad(i));
var PICK_MINUTES = Array.from({ length: 12 }, (_, i) => clockPad(i * 5));
var todayReminders = [];
var todayDateStr = "";
// The minute of the list's day up to which the checker has looked: -1 from the day's start, null
// when it has not looked on that day since the clock was behind it.
var todayCheckedMinute = null;
// The clock's date at the last look, to tell that the clock passed a midnight while behind the list.
var todaySeenDate = "";
var todayCheckInterval = null;
var todayLastId = 0;

function isPresetKey(key) {
  return PRESETS.some((p) => p.key === key);
}

function presetOf(key) {
  return PRESETS.find((p) => p.key === key);
}

function minuteOfDay(now) {
  return now.getHours() * 60 + now.getMinutes();
}

function itemMinute(item) {
  const [h, m] = schedParts(item.time);
  return h * 60 + m;
}

function isDateText(text) {
  return typeof text === "string" && /^\d{4}-\d{2}-\d{2}$/.test(text);
}

// Unique even for two items made in the same millisecond.
function newTodayId() {
  do {
    todayLastId = Math.max(Date.now(), todayLastId + 1);
  } while (todayReminders.some((it) => it.id === "today_" + todayLastId));
  return "today_" + todayLastId;
}

// One stored item made sound, or null when it cannot be one: the time must be a clock time.
function sanitizeTodayItem(raw, seenIds) {
  if (!raw || typeof raw !== "object" || Array.isArray(raw)) return null;
  if (!isClockText(raw.time)) return null;
  const [h, m] = schedParts(raw.time);
  let presetKey = isPresetKey(raw.presetKey) ? raw.presetKey : null;
  if (presetKey === null && typeof raw.text === "string" && hasOwn(LEGACY_PRESET_TEXT, raw.text)) {
    presetKey = LEGACY_PRESET_TEXT[raw.text];
  }
  if (typeof raw.text !== "string" && presetKey === null) return null;
  const text = typeof raw.text === "string" ? raw.text.trim().slice(0, TODAY_TEXT_MAX) : t("preset." + presetKey);
  let id = typeof raw.id === "string" && raw.id !== "" ? raw.id : "";
  if (!id || seenIds.has(id)) id = newTodayId();
  seenIds.add(id);
  return { id, time: clockPad(h) + ":" + clockPad(m), text, fired: raw.fired === true, daily: raw.daily === true, presetKey };
}

function todayItemText(item) {
  return item.presetKey ? t("preset." + item.presetKey) : item.text;
}

function saveTodayReminders() {
  try {
    localStorage.setItem(TODAY_STORE, JSON.stringify({ date: todayDateStr, items: todayReminders }));
  } catch (_) {
    // A full or refused storage keeps the list for this session only.
  }
}

function loadTodayReminders() {
  const now = new Date();
  todayDateStr = localDateText(now);
  todaySeenDate = todayDateStr;
  todayCheckedMinute = minuteOfDay(now);
  todayReminders = [];
  try {
    const raw = localStorage.getItem(TODAY_STORE);
    if (raw !== null) {
      const parsed = JSON.parse(raw);
      const stored = parsed && typeof parsed === "object" && !Array.isArray(parsed) ? parsed : null;
      const items = stored && Array.isArray(stored.items) ? stored.items : [];
      const seen = new Set();
      for (const it of items) {
        const item = sanitizeTodayItem(it, seen);
        if (item) todayReminders.push(item);
      }
      if (stored && isDateText(stored.date) && stored.date > todayDateStr) {
        // Saved on a later day than the clock's: the clock is behind, and the list stays that day's.
        todayDateStr = stored.date;
        todayCheckedMinute = null;
      } else if (!stored || stored.date !== todayDateStr) {
        todayReminders = todayReminders.filter((it) => it.daily);
        todayReminders.forEach((it) => { it.fired = false; });
        // A store of the wrong shape is left alone until the next change overwrites it.
        if (stored) saveTodayReminders();
      }
    }
  } catch (_) {
    // An unreadable store gives an empty list; the next change overwrites it.
    todayReminders = [];
  }
}

function hiddenPresets() {
  try {
    const list = JSON.parse(localStorage.getItem(HIDDEN_PRESETS_STORE) || "[]");
    return Array.isArray(list) ? list.filter(isPresetKey) : [];
  } catch (_) {
    return [];
  }
}

function hidePreset(key) {
  const list = hiddenPresets();
  if (!list.includes(key)) list.push(key);
  try {
    localStorage.setItem(HIDDEN_PRESETS_STORE, JSON.stringify(list));
  } catch (_) {
    // Not remembered past this session.
  }
}

// `now`: the clock as the caller read it, so one tick judges day and minute by the same time. A day
// after the list's starts a new list. A clock behind the list's day changes nothing, unless it passes
// a midnight of its own meanwhile: it is then going as a clock goes, and the list's day was the odd
// one (saved while the clock ran ahead), so the list takes the clock's day.
function rolloverIfNewDay(now = new Date()) {
  const today = localDateText(now);
  const passedMidnight = today > todaySeenDate;
  todaySeenDate = today;
  if (today === todayDateStr) return;
  if (today < todayDateStr && !passedMidnight) return;
  todayDateStr = today;
  todayCheckedMinute = -1;
  todayReminders = todayReminders.filter((it) => it.daily);
  todayReminders.forEach((it) => { it.fired = false; });
  saveTodayReminders();
  renderTodayList();
}

// The clock is read once: a tick across midnight that saw the old day for the rollover must not
// see 00:00 for the items, or yesterday's one-off at 00:00 would fire before it is dropped. An item
// is due in its own minute, and when its minute lies between the last look and this one (the clock
// skipped it); the earliest first, in list order within a minute. A minute that passes while
// reminders are stopped is looked at all the same, so it never fires later.
async function checkTodayReminders() {
  const clock = new Date();
  rolloverIfNewDay(clock);
  const onListDay = localDateText(clock) === todayDateStr;
  const minute = minuteOfDay(clock);
  const from = todayCheckedMinute;
  todayCheckedMinute = onListDay ? minute : null;
  if (!onListDay || !isActive) return;
  const isDue = (it) => {
    const m = itemMinute(it);
    return m === minute || (from !== null && m > from && m <= minute);
  };
  for (;;) {
    const item = todayReminders
      .filter((it) => !it.fired && isDue(it))
      .reduce((first, it) => (first === null || itemMinute(it) < itemMinute(first) ? it : first), null);
    if (!item) return;
    item.fired = true;
    saveTodayReminders();
    renderTodayList();
    const subtitle = t(item.daily ? "everyDaySub" : "oneTimeReminder");
    try {
      await invoke("show_once_popup", { title: todayItemText(item), subtitle });
    } catch (_) {
      return;
    }
  }
}

function startTodayChecker() {
  if (todayCheckInterval !== null) return;
  todayCheckInterval = setInterval(checkTodayReminders, TODAY_CHECK_MS);
}

function addTodayReminder(time, text, daily = false, presetKey = null) {
  todayReminders.push({ id: newTodayId(), time, text, fired: false, daily, presetKey });
  saveTodayReminders();
  renderTodayList();
  startTodayChecker();
}

function removeTodayReminder(id, hideItsPreset) {
  const item = todayReminders.find((it) => it.id === id);
  todayReminders = todayReminders.filter((it) => it.id !== id);
  saveTodayReminders();
  if (hideItsPreset && item && item.presetKey) hidePreset(item.presetKey);
  renderTodayList();
}

function toggleTodayDaily(id) {
  const item = todayReminders.find((it) => it.id === id);
  if (!item) return;
  item.daily = !item.daily;
  saveTodayReminders();
  renderTodayList();
}

function todayCardButton(cls, icon, label) {
  const b = document.createElement("button");
  b.type = "button";
  b.className = cls;
  b.title = label;
  b.setAttribute("aria-label", label);
  b.appendChild(iconElement(icon));
  return b;
}

function todayCardBody(text) {
  const body = document.createElement("div");
  body.className = "tc-body";
  const txt = document.createElement("div");
  txt.className = "tc-text";
  txt.textContent = text;
  const line = document.createElement("div");
  line.className = "tc-time";
  body.append(txt, line);
  return { body, line };
}

// Steps one part of an item's time in place; the card keeps its place until the next draw.
// dir -1 steps back (the arrow keys).
function bumpTodayTime(item, card, part, dir) {
  const [h, m] = schedParts(item.time);
  if (part === "hour") setTodayPart(item, card, part, (h + (dir < 0 ? 23 : 1)) % 24);
  else setTodayPart(item, card, part, (m + (dir < 0 ? 55 : 5)) % 60);
}

function setTodayPart(item, card, part, value) {
  let [h, m] = schedParts(item.time);
  if (part === "hour") h = value;
  else m = value;
  item.time = clockPad(h) + ":" + clockPad(m);
  item.fired = false;
  card.classList.remove("fired");
  card.querySelector(".tt-h").textContent = clockPad(h);
  card.querySelector(".tt-m").textContent = clockPad(m);
  setSpinValue(card.querySelector(".tt-h"), clockPad(h), 23);
  setSpinValue(card.querySelector(".tt-m"), clockPad(m), 59);
  saveTodayReminders();
  startTodayChecker();
}

function buildTodayCard(item) {
  const card = document.createElement("div");
  card.className = "today-card" + (item.fired && !item.daily ? " fired" : "");
  card.dataset.id = item.id;
  const icon = iconElement(item.daily ? "calendar-repeat" : "clock");
  icon.classList.add("tc-ico");
  const { body, line } = todayCardBody(todayItemText(item));
  const [h, m] = item.time.split(":");
  const hour = document.createElement("span");
  hour.className = "tt-part tt-h";
  hour.textContent = h;
  hour.setAttribute("role", "spinbutton");
  hour.setAttribute("aria-label", partLabel(todayItemText(item), "hour"));
  setSpinValue(hour, h, 23);
  const colon = document.createElement("span");
  colon.className = "tt-colon";
  colon.textContent = ":";
  const minute = document.createElement("span");
  minute.className = "tt-part tt-m";
  minute.textContent = m;
  minute.setAttribute("role", "spinbutton");
  minute.setAttribute("aria-label", partLabel(todayItemText(item), "minute"));
  setSpinValue(minute, m, 59);
  line.append(hour, colon, minute);
  if (item.daily) {
    const daily = document.createElement("span");
    daily.className = "tc-daily";
    daily.textContent = "· " + t("everyDayLabel");
    line.appendChild(daily);
  }
  hour.addEventListener("click", () => bumpTodayTime(item, card, "hour"));
  minute.addEventListener("click", () => bumpTodayTime(item, card, "minute"));
  for (const [el, part] of [[hour, "hour"], [minute, "minute"]]) {
    keyControl(el, () => bumpTodayTime(item, card, part), (dir) => bumpTodayTime(item, card, part, dir), { vertical: true });
    spinKeys(el, {
      min: 0,
      max: part === "hour" ? 23 : 59,
      page: part === "hour" ? 6 : 15,
      get: () => schedParts(item.time)[part === "hour" ? 0 : 1],
      set: (value) => setTodayPart(item, card, part, value),
    });
  }
  const text = todayItemText(item);
  // For a screen reader a check box, on while the item comes back every day.
  const repeat = todayCardButton("tc-repeat" + (item.daily ? " on" : ""), "repeat", t(item.daily ? "everyDayClickOnce" : "repeatEveryDay"));
  repeat.setAttribute("role", "checkbox");
  repeat.setAttribute("aria-checked", item.daily ? "true" : "false");
  repeat.setAttribute("aria-label", t("repeatEveryDay") + ": " + text);
  repeat.addEventListener("click", () => toggleTodayDaily(item.id));
  const del = todayCardButton("tc-del", "x", t("removeTitle"));
  del.setAttribute("aria-label", t("removeTitle") + ": " + text);
  del.addEventListener("click", () => animateOut(card, () => removeTodayReminder(item.id, true)));
  card.append(icon, body, repeat, del);
  return card;
}

function buildPresetPlaceholder(preset) {
  const card = document.createElement("div");
  card.className = "today-card preset-inactive";
  card.dataset.preset = preset.key;
  const icon = iconElement("clock");
  icon.classList.add("tc-ico");
  const { body, line } = todayCardBody(t("preset." + preset.key));
  const tag = document.createElement("span");
  tag.className = "tc-tag";
  tag.textContent = t("suggestion");
  line.append(tag, document.createTextNode(" · " + preset.time));
  const add = todayCardButton("tc-add", "plus", t("addTitle"));
  add.setAttribute("aria-label", t("addTitle") + ": " + t("preset." + preset.key));
  const dismiss = todayCardButton("tc-dismiss", "x", t("hideSuggestion"));
  dismiss.setAttribute("aria-label", t("hideSuggestion") + ": " + t("preset." + preset.key));
  card.addEventListener("click", (ev) => {
    if (dismiss.contains(ev.target) || card.classList.contains("leaving")) return;
    addTodayReminder(preset.time, t("preset." + preset.key), false, preset.key);
  });
  dismiss.addEventListener("click", () => {
    animateOut(card, () => {
      hidePreset(preset.key);
      renderTodayList();
    });
  });
  card.append(icon, body, add, dismiss);
  return card;
}

function renderTodayList() {
  const list = document.getElementById("today-list");
  const spot = focusSpot(list);
  const seen = new Set();
  const cards = [];
  const hidden = hiddenPresets();
  for (const preset of PRESETS) {
    const item = todayReminders.find((it) => it.presetKey === preset.key);
    if (item) cards.push([item.id, buildTodayCard(item)]);
    else if (!hidden.includes(preset.key)) cards.push(["preset_" + preset.key, buildPresetPlaceholder(preset)]);
  }
  const own = todayReminders.filter((it) => !it.presetKey);
  // A stable sort: equal times keep insertion order.
  own.sort((a, b) => (a.time < b.time ? -1 : a.time > b.time ? 1 : 0));
  for (const item of own) cards.push([item.id, buildTodayCard(item)]);
  list.textContent = "";
  for (const [id, card] of cards) {
    markEnter("today", card, id, seen);
    list.appendChild(card);
  }
  renderedKeys.today = seen;
  restoreFocus(list, spot, () => document.getElementById("today-add-btn"));
  syncRoving(list);
}

function setPickValue(id, value) {
  const el = document.getElementById(id);
  el.textContent = value;
  setSpinValue(el, value, id === "pick-hour" ? 23 : 59);
}

// dir -1 steps back (the arrow keys). A typed time between the steps steps on from where it is.
function stepPick(id, values, dir) {
  const el = document.getElementById(id);
  const i = values.indexOf(el.textContent);
  if (i < 0 && /^[0-9]{2}$/.test(el.textContent)) {
    const span = id === "pick-hour" ? 24 : 60;
    const step = id === "pick-hour" ? 1 : 5;
    setPickValue(id, clockPad((Number(el.textContent) + (dir < 0 ? span - step : step)) % span));
    return;
  }
  setPickValue(id, i < 0 ? values[0] : values[(i + (dir < 0 ? values.length - 1 : 1)) % values.length]);
}

function labelTodayPickers() {
  const when = t("todayWhenLabel");
  // The group is named by the label's text, not by its look (shown in capitals).
  document.querySelector("#today-form .time-picker").setAttribute("aria-label", when);
  document.getElementById("pick-hour").setAttribute("aria-label", partLabel(when, "hour"));
  document.getElementById("pick-min").setAttribute("aria-label", partLabel(when, "minute"));
}

function syncTodaySave() {
  document.getElementById("today-save").disabled = document.getElementById("today-text").value.trim() === "";
}

function openTodayForm() {
  const next = new Date(Date.now() + 15 * 60000);
  setPickValue("pick-hour", clockPad(next.getHours()));
  setPickValue("pick-min", clockPad(Math.floor(next.getMinutes() / 15) * 15));
  const text = document.getElementById("today-text");
  text.value = "";
  syncTodaySave();
  showSoft(document.getElementById("today-form"));
  text.focus();
}

function closeTodayForm() {
  const form = document.getElementById("today-form");
  keepFocusFrom(form, () => document.getElementById("today-add-btn"));
  hideSoft(form);
}

function submitTodayForm() {
  const text = document.getElementById("today-text").value.trim();
  if (!text) return;
  const time = document.getElementById("pick-hour").textContent + ":" + document.getElementById("pick-min").textContent;
  addTodayReminder(time, text.slice(0, TODAY_TEXT_MAX));
  closeTodayForm();
}

function initTodayForm() {
  document.getElementById("today-add-btn").addEventListener("click", () => {
    if (document.getElementById("today-form").dataset.open === "1") closeTodayForm();
    else openTodayForm();
  });
  const text = document.getElementById("today-text");
  text.addEventListener("input", syncTodaySave);
  text.addEventListener("keydown", (ev) => {
    // An Enter that ends an input method's composition is the method's, not a submit.
    if (ev.isComposing) return;
    if (ev.key === "Enter") {
      ev.preventDefault();
      document.getElementById("today-save").click();
    } else if (ev.key === "Escape") {
      closeTodayForm();
    }
  });
  const hour = document.getElementById("pick-hour");
  const minute = document.getElementById("pick-min");
  hour.addEventListener("click", () => stepPick("pick-hour", PICK_HOURS));
  minute.addEventListener("click", () => stepPick("pick-min", PICK_MINUTES));
  // Enter on a time part saves the form, as it does in the text field.
  const save = () => document.getElementById("today-save").click();
  for (const [el, values] of [[hour, PICK_HOURS], [minute, PICK_MINUTES]]) {
    keyControl(el, () => stepPick(el.id, values), (dir) => stepPick(el.id, values, dir), { enter: save });
    spinKeys(el, {
      min: 0,
      max: el === hour ? 23 : 59,
      page: el === hour ? 6 : 15,
      get: () => Number(el.textContent) || 0,
      set: (value) => setPickValue(el.id, clockPad(value)),
    });
  }
  setPickValue("pick-hour", hour.textContent);
  setPickValue("pick-min", minute.textContent);
  labelTodayPickers();
  document.getElementById("today-cancel").addEventListener("click", closeTodayForm);
  document.getElementById("today-save").addEventListener("click", submitTodayForm);
}

function startTodayList() {
  loadTodayReminders();
  renderTodayList();
  startTodayChecker();
}
// ---- end of Today list ----

// ==== Do-not-disturb card ====
// The native side holds do-not-disturb; the page shows either the three chips or a card counting
// down the minutes left, and follows the tray through dnd-changed.
var DND_SWAP_MS = 240;
var dndTimer = null;
var dndSwapT = null;

function updateDndStatus(secs) {
  const minutes = Math.max(1, Math.ceil(secs / 60));
  const line = document.getElementById("dnd-status-text");
  const text = t("dndLeft").replace("{m}", String(minutes));
  // Written only when the minute changes: the count runs every second, shown or not.
  if (line.textContent !== text) line.textContent = text;
}

// "Do not disturb for 30 min": what each chip does, in the current language.
function labelDndChips() {
  document.querySelectorAll("#dnd-chips .dnd-chip").forEach((chip) => {
    chip.setAttribute("aria-label", t("dndFor") + " " + chip.textContent);
  });
}

// Quick changes in either direction end with exactly the last requested side shown.
function swapDnd(source, target) {
  if (dndSwapT !== null) {
    clearTimeout(dndSwapT);
    dndSwapT = null;
  }
  if (target.dataset.open === "1") return;
  const sourceShown = getComputedStyle(source).display !== "none";
  // The focus on a chip or the off button goes on to the first button of the side shown next,
  // unless it has gone elsewhere meanwhile (folding, the side lets it fall to the page's body);
  // once unfolded, that button is scrolled into view.
  const hadFocus = source.contains(document.activeElement);
  const show = () => {
    showSoft(target);
    syncRoving(target);
    const now = document.activeElement;
    if (!hadFocus || (now && now !== document.body && !source.contains(now))) return;
    target.querySelector("button").focus();
    if (reducedMotion) revealFocus();
    else {
      setTimeout(() => {
        if (target.contains(document.activeElement)) revealFocus();
      }, SOFT_MS + 20);
    }
  };
  hideSoft(source);
  if (sourceShown && !reducedMotion) {
    dndSwapT = setTimeout(() => {
      dndSwapT = null;
      show();
    }, DND_SWAP_MS);
  } else {
    show();
  }
}

// The silence ends where the native side ends it: at the wall-clock time it promised, also after a
// sleep (which stands the page's steady clock and its timers still), and never later than its length
// on the steady clock (a wall clock stepped back does not stretch it). Whole seconds left, rounded up.
function dndSecondsLeft(wallEnd, steadyEnd) {
  const ms = Math.min(wallEnd - Date.now(), steadyEnd - performance.now());
  return Math.ceil(ms / 1000);
}

function showDndActive(secs) {
  swapDnd(document.getElementById("dnd-chips"), document.getElementById("dnd-active"));
  const wallEnd = Date.now() + secs * 1000;
  const steadyEnd = performance.now() + secs * 1000;
  updateDndStatus(secs);
  if (dndTimer !== null) clearInterval(dndTimer);
  dndTimer = setInterval(() => {
    const left = dndSecondsLeft(wallEnd, steadyEnd);
    if (left <= 0) showDndOff();
    else updateDndStatus(left);
  }, 1000);
}

function showDndOff() {
  if (dndTimer !== null) {
    clearInterval(dndTimer);
    dndTimer = null;
  }
  swapDnd(document.getElementById("dnd-active"), document.getElementById("dnd-chips"));
}

function initDndCard() {
  document.querySelectorAll("#dnd-chips .dnd-chip").forEach((chip) => {
    chip.addEventListener("click", () => {
      const minutes = Number(chip.dataset.min);
      invoke("set_dnd", { minutes }).then(() => showDndActive(minutes * 60), () => {});
    });
  });
  document.getElementById("dnd-off").addEventListener("click", () => {
    invoke("set_dnd", { minutes: 0 }).then(showDndOff, () => {});
  });
  invoke("get_dnd_remaining").then((secs) => {
    const n = Number(secs);
    if (Number.isFinite(n) && n > 0) showDndActive(n);
  }, () => {});
}
// ---- end of do-not-disturb card ----

// ==== Update prompt ====
// Checks by itself 10 s after start and then every 6 hours, silently; the settings view's link
// checks on request and says what it found. An offer shows the bar, whose button downloads,
// verifies and installs it with a percentage, then restarts into the new version.
var UPDATE_FIRST_CHECK_MS = 10000;
var UPDATE_REPEAT_MS = 6 * 60 * 60 * 1000;
var UPDATE_STATUS_MS = 5000;

var pendingUpdate = null;
var updateDismissed = false;
// True while a download runs: the bar's button then keeps its progress text, disabled.
var updateRunning = false;

function updaterBridge() {
  var b = window.__WEMPO__;
  return b && typeof b.updater_check === "function" && typeof b.updater_download_and_install === "function"
    ? b
    : null;
}

// A shell operation of the bridge as a promise; a missing one rejects.
function bridgeOp(name, args) {
  try {
    return Promise.resolve(window.__WEMPO__[name].apply(window.__WEMPO__, args || []));
  } catch (e) {
    return Promise.reject(e);
  }
}

function offerVersion(offer) {
  return offer && typeof offer === "object" && offer.version !== undefined ? String(offer.version) : "";
}

// Writes the key's text (or clears the line) and clears it 5 s later, unless a newer status
// has replaced it meanwhile.
function setUpdateStatus(key) {
  var line = document.getElementById("update-status");
  var text = key ? t(key) : "";
  line.textContent = text;
  if (!text) return;
  setTimeout(function () {
    if (line.textContent === text) line.textContent = "";
  }, UPDATE_STATUS_MS);
}

// Settles once the check has finished, however it ended.
function checkForUpdate(manual) {
  var updater = updaterBridge();
  if (!updater) return Promise.resolve();
  return bridgeOp("updater_check").then(
    function (offer) {
      if (offer && typeof offer === "object") {
        pendingUpdate = offer;
        if (manual) updateDismissed = false;
        showUpdateBar();
      } else if (manual) {
        setUpdateStatus("updateLatest");
      }
    },
    function () {
      if (manual) setUpdateStatus("updateFailed");
    }
  );
}

function withVersion(key, version) {
  return t(key).replace("{v}", function () {
    return version;
  });
}

function downloadText(percent) {
  return t("updateDownloading").replace("{p}", function () {
    return String(percent);
  });
}

function showUpdateBar() {
  if (!pendingUpdate || updateDismissed) return;
  document.getElementById("update-text").textContent = withVersion("updateAvailable", offerVersion(pendingUpdate));
  if (!updateRunning) {
    var btn = document.getElementById("update-btn");
    btn.textContent = t("updateNow");
    btn.disabled = false;
  }
  document.getElementById("update-bar").classList.add("show");
  syncInert();
}

// Received out of total as a whole percentage, halves up, never above 100; exact in integers.
function downloadPercent(received, total) {
  if (!(total > 0)) return 0;
  return Math.min(100, Math.floor((received * 200 + total) / (2 * total)));
}

function updateFailedBar() {
  var btn = document.getElementById("update-btn");
  btn.disabled = false;
  btn.textContent = t("updateNow");
  document.getElementById("update-text").textContent = t("updateFailed");
}

function runUpdate() {
  var updater = updaterBridge();
  if (!pendingUpdate || updateRunning || !updater) return;
  var offer = pendingUpdate;
  var btn = document.getElementById("update-btn");
  var received = 0;
  var total = 0;
  updateRunning = true;
  btn.disabled = true;
  btn.textContent = downloadText(0);
  var ended = false;
  function onReport(report) {
    // A late report of a run that has already failed must not touch the enabled button.
    if (ended) return;
    var kind = report && report.event;
    var data = (report && report.data) || {};
    if (kind === "Started") {
      var length = Number(data.contentLength);
      total = isFinite(length) && length > 0 ? length : 0;
    } else if (kind === "Progress") {
      var chunk = Number(data.chunkLength);
      if (isFinite(chunk) && chunk > 0) received += chunk;
      if (total !== 0) btn.textContent = downloadText(downloadPercent(received, total));
    } else if (kind === "Finished") {
      btn.textContent = t("updateInstalling");
    }
  }
  bridgeOp("updater_download_and_install", [offer, onReport])
    .then(function () {
      return bridgeOp("relaunch_app");
    })
    .catch(function () {
      ended = true;
      updateRunning = false;
      updateFailedBar();
    });
}

function dismissUpdateBar() {
  updateDismissed = true;
  var bar = document.getElementById("update-bar");
  keepFocusFrom(bar, function () {
    return null;
  });
  bar.classList.remove("show");
  syncInert();
}

function manualUpdateCheck() {
  var link = document.getElementById("check-update");
  if (link.disabled) return;
  link.disabled = true;
  setUpdateStatus("updateChecking");
  checkForUpdate(true).then(function () {
    link.disabled = false;
  });
}

function askAppVersion() {
  bridgeOp("get_app_version").then(function (version) {
    if (version === null || version === undefined || version === "") return;
    document.getElementById("app-version").textContent = String(version);
  }, ignoreRejection);
}

function initUpdatePrompt() {
  // The button says what it does even before an offer fills the bar.
  document.getElementById("update-btn").textContent = t("updateNow");
  document.getElementById("check-update").addEventListener("click", manualUpdateCheck);
  document.getElementById("update-btn").addEventListener("click", runUpdate);
  document.getElementById("update-close").addEventListener("click", dismissUpdateBar);
  askAppVersion();
  // These always run: an update is worth finding while the window sits in the tray.
  setTimeout(function () {
    checkForUpdate(false);
  }, UPDATE_FIRST_CHECK_MS);
  setInterval(function () {
    checkForUpdate(false);
  }, UPDATE_REPEAT_MS);
}
// ---- end of update prompt ----

// ==== Onboarding tour ====
// A spotlight walk through the page: the hole's spread shadow dims everything but the lit
// region, and the card beside it explains that region. Every step change and the end take a
// new `tourToken`, so a step that waited for a view change or a scroll goes on only while it is
// still the one asked for.
var TOUR_STEPS = [
  { view: "home", badge: "logo", flow: true },
  { view: "home", targets: ["#pool-panel"] },
  { view: "home", targets: ['.right [data-i18n="activeReminders"]', "#active-list"] },
  // The raised edge and the breathing ring of the start button need room, most of it below.
  { view: "home", targets: ["#start-btn"], pad: [12, 12, 16, 12] },
  { view: "home", targets: ['.right [data-i18n="today"]', "#today-list", "#today-add-btn"] },
  { view: "home", targets: ['.right [data-i18n="dnd"]', "#dnd-chips", "#dnd-active"] },
  { view: "settings", targets: ["#sec-popup", "#test-popup-btn"], scroll: true },
  { view: "settings", targets: ["#sec-behavior", "#sec-schedule", "#sched-days"], scroll: true },
  { view: "progress", targets: ["#progress-view"], place: "right" },
  { view: "home", badge: "check" },
];
var TOUR_FLOW = [
  ["hand-click", "tourFlow1"],
  ["list-check", "tourFlow2"],
  ["player-play", "tourFlow3"],
  ["bell-ringing", "tourFlow4"],
];
var TOUR_PAD = 6;
var TOUR_GAP = 16;
var TOUR_MARGIN = 10;
var TOUR_CARD_W = 272;
var TOUR_CARD_MIN_W = 210;
var TOUR_VIEW_WAIT_MS = 320;
var TOUR_SCROLL_WAIT_MS = 700;
var TOUR_FADE_MS = 260;
var TOUR_ARROWS = ["arrow-left", "arrow-right", "arrow-top", "arrow-bottom"];
var TOUR_BUTTONS = ["tour-skip", "tour-back", "tour-next"];

var tourOpen = false;
// The tour scrolled the settings view: shown again, it starts at its top.
var settingsScrolledByTour = false;
// What held the focus when the tour opened; it gets it back when the tour ends.
var tourReturnFocus = null;
var tourIdx = 0;
var tourToken = 0;
var tourHideTimer = null;

function tourEl(id) {
  return document.getElementById(id);
}

function tourDelay(ms) {
  return new Promise(function (resolve) {
    setTimeout(resolve, ms);
  });
}

function initTour() {
  tourEl("tour-next").addEventListener("click", tourForward);
  tourEl("tour-back").addEventListener("click", tourBackward);
  tourEl("tour-skip").addEventListener("click", endTour);
  // Capturing on the window runs before any other key listener of the page, so an Escape that
  // ends the tour never reaches the info card underneath.
  window.addEventListener("keydown", onTourKey, true);
  window.addEventListener("resize", positionTour);
  tourEl("show-onboarding").addEventListener("click", showTourAgain);
  var dots = tourEl("tour-dots");
  for (var i = 0; i < TOUR_STEPS.length; i++) {
    var dot = document.createElement("span");
    dot.className = "tour-dot";
    dots.appendChild(dot);
  }
}

function onTourKey(e) {
  if (!tourOpen) return;
  // From the first key on, the focus shows where it is.
  tourEl("tour").classList.remove("quiet-focus");
  var focused = document.activeElement ? document.activeElement.id : "";
  if (e.key === "Enter" && TOUR_BUTTONS.indexOf(focused) >= 0) {
    // A focused tour button takes its own Enter, as any button does.
    e.stopPropagation();
    return;
  }
  if (e.key === "ArrowRight" || e.key === "Enter") tourForward();
  else if (e.key === "ArrowLeft") tourBackward();
  else if (e.key === "Escape") endTour();
  else if (e.key === "Tab") tourCycleFocus(e.shiftKey);
  else return;
  e.preventDefault();
  e.stopPropagation();
  e.stopImmediatePropagation();
}

// Tab stays on the tour's own buttons: the page under the overlay is not to be used.
function tourCycleFocus(backwards) {
  var buttons = TOUR_BUTTONS.map(tourEl).filter(function (b) {
    return !b.classList.contains("invisible");
  });
  var at = buttons.indexOf(document.activeElement);
  var to;
  if (at < 0) to = backwards ? buttons.length - 1 : 0;
  else to = (at + (backwards ? -1 : 1) + buttons.length) % buttons.length;
  buttons[to].focus();
}

function tourForward() {
  if (!tourOpen) return;
  if (tourIdx >= TOUR_STEPS.length - 1) endTour();
  else gotoStep(tourIdx + 1);
}

function tourBackward() {
  if (!tourOpen || tourIdx === 0) return;
  gotoStep(tourIdx - 1);
}

function showTourAgain() {
  try {
    localStorage.removeItem("wempo_hidden_presets");
  } catch (e) {
    // Without storage the suggestions were never hidden in the first place.
  }
  renderTodayList();
  startTour();
}

function collapseTourHole() {
  var hole = tourEl("tour-hole");
  hole.style.left = Math.round(window.innerWidth / 2) + "px";
  hole.style.top = Math.round(window.innerHeight / 2) + "px";
  hole.style.width = "0px";
  hole.style.height = "0px";
}

function startTour() {
  clearTimeout(tourHideTimer);
  tourHideTimer = null;
  tourOpen = true;
  tourIdx = 0;
  var overlay = tourEl("tour");
  overlay.classList.remove("hidden", "fading");
  overlay.classList.toggle("no-motion", !!reducedMotion);
  // Keys go to the tour from here on, not to a button left focused under the overlay: its first
  // step takes the focus once drawn. Put there by the page, the focus shows no ring until a key.
  tourReturnFocus = document.activeElement && document.activeElement !== document.body ? document.activeElement : null;
  if (tourReturnFocus) tourReturnFocus.blur();
  overlay.classList.add("quiet-focus");
  syncInert();
  showCenter("home");
  collapseTourHole();
  gotoStep(0);
}

function endTour() {
  if (!tourOpen) return;
  tourOpen = false;
  tourToken++;
  try {
    localStorage.setItem("wempo_onboarded", "1");
  } catch (e) {
    // The tour then simply shows again at the next start.
  }
  tourEl("settings-view").scrollTop = 0;
  // A view that is not shown keeps no scroll position of its own to reset: it is reset when shown.
  settingsScrolledByTour = true;
  showCenter("home");
  var overlay = tourEl("tour");
  overlay.classList.add("fading");
  // The page is usable again at once; the focus goes back where it was, or, if that is in a
  // view no longer shown (or there was none), to the shown view's sidebar button.
  syncInert();
  var back = tourReturnFocus;
  tourReturnFocus = null;
  if (back && document.contains(back) && back.getClientRects().length > 0) back.focus();
  else focusCurrentNav();
  clearTimeout(tourHideTimer);
  if (reducedMotion) {
    overlay.classList.add("hidden");
    return;
  }
  tourHideTimer = setTimeout(function () {
    tourHideTimer = null;
    overlay.classList.add("hidden");
  }, TOUR_FADE_MS);
}

function gotoStep(i) {
  if (typeof i !== "number" || !(i >= 0 && i < TOUR_STEPS.length) || i !== Math.floor(i)) return;
  var token = ++tourToken;
  var step = TOUR_STEPS[i];
  tourIdx = i;
  var card = tourEl("tour-card");
  card.classList.add("changing");

  function draw() {
    if (token !== tourToken) return;
    renderTourText();
    positionTour();
    card.classList.remove("changing");
    focusTourStep();
  }
  function scrollThenDraw() {
    if (token !== tourToken) return;
    if (step.scroll) scrollTourTarget(step).then(draw);
    else draw();
  }

  if (step.view === currentView) {
    scrollThenDraw();
    return;
  }
  var hole = tourEl("tour-hole");
  hole.classList.add("empty");
  collapseTourHole();
  // The view's entrance has to end before anything in it is measured.
  var afterView = function () {
    if (reducedMotion) scrollThenDraw();
    else tourDelay(TOUR_VIEW_WAIT_MS).then(scrollThenDraw);
  };
  var shown = step.view === "progress" ? showProgress(function () {
    return token === tourToken;
  }) : showCenter(step.view);
  if (shown && typeof shown.then === "function") shown.then(afterView, afterView);
  else afterView();
}

function renderTourText() {
  if (!tourOpen) return;
  var n = tourIdx + 1;
  var total = TOUR_STEPS.length;
  var step = TOUR_STEPS[tourIdx];
  tourEl("tour-step").textContent = n + "/" + total;
  tourEl("tour-title").textContent = t("tour." + n + ".t");
  tourEl("tour-text").textContent = t("tour." + n + ".d");

  var flow = tourEl("tour-flow");
  flow.textContent = "";
  flow.classList.toggle("on", !!step.flow);
  if (step.flow) {
    TOUR_FLOW.forEach(function (item, k) {
      if (k > 0) flow.appendChild(iconElement("chevron-right", "tour-flow-sep"));
      var box = document.createElement("div");
      box.className = "tour-flow-item";
      var disc = document.createElement("div");
      disc.className = "tour-flow-disc";
      disc.appendChild(iconElement(item[0]));
      var cap = document.createElement("div");
      cap.className = "tour-flow-cap";
      cap.textContent = t(item[1]);
      box.appendChild(disc);
      box.appendChild(cap);
      flow.appendChild(box);
    });
  }

  // The badge is rebuilt only when its kind changes, so a language change does not pop it again.
  var badge = tourEl("tour-badge");
  var kind = step.badge || "";
  if (badge.getAttribute("data-kind") !== kind) {
    badge.setAttribute("data-kind", kind);
    badge.textContent = "";
    badge.className = kind ? kind : "off";
    if (kind === "logo") {
      var img = document.createElement("img");
      img.src = "assets/wempo-logo.png";
      img.alt = "";
      badge.appendChild(img);
    } else if (kind === "check") {
      badge.appendChild(iconElement("check"));
    }
  }

  var dots = tourEl("tour-dots").children;
  for (var d = 0; d < dots.length; d++) {
    dots[d].classList.toggle("current", d === tourIdx);
    dots[d].classList.toggle("done", d < tourIdx);
  }

  var back = tourEl("tour-back");
  back.textContent = t("tourBack");
  back.classList.toggle("invisible", tourIdx === 0);
  var next = tourEl("tour-next");
  next.textContent = t(tourIdx === 0 ? "tourStart" : tourIdx === total - 1 ? "tourDone" : "tourNext");
  var skip = tourEl("tour-skip");
  skip.textContent = t("tourSkip");
  skip.classList.toggle("invisible", tourIdx === total - 1);
}

// The step is heard: the tour's buttons are described by its title and text, and the focused
// one is read again (see sayAgain); a button the step hides hands the focus to the step's next
// button, which also takes it when the tour opens.
function focusTourStep() {
  var focused = document.activeElement;
  if (focused && tourEl("tour").contains(focused) && !focused.classList.contains("invisible")) {
    sayAgain(focused);
    return;
  }
  tourEl("tour-next").focus({ preventScroll: true });
}

// A column label is lit whole, also where its text key sits on an inner element.
function tourTargetElement(selector) {
  var el = document.querySelector(selector);
  if (!el) return null;
  return (el.closest && el.closest(".r-label")) || el;
}

function tourTargetRect(step) {
  if (!step || !step.targets || !step.targets.length) return null;
  var u = null;
  step.targets.forEach(function (sel) {
    var el = tourTargetElement(sel);
    if (!el || !el.getClientRects().length) return;
    var r = el.getBoundingClientRect();
    if (!(r.width > 0 && r.height > 0)) return;
    if (!u) u = { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
    else {
      u.left = Math.min(u.left, r.left);
      u.top = Math.min(u.top, r.top);
      u.right = Math.max(u.right, r.right);
      u.bottom = Math.max(u.bottom, r.bottom);
    }
  });
  if (!u) return null;
  u.width = u.right - u.left;
  u.height = u.bottom - u.top;
  return u;
}

function scrollTourTarget(step) {
  return new Promise(function (resolve) {
    var view = tourEl("settings-view");
    var u = tourTargetRect(step);
    if (!u || !view) {
      resolve();
      return;
    }
    var v = view.getBoundingClientRect();
    var visible = view.clientHeight;
    var dist =
      u.height > visible - 40 ? u.top - (v.top + 20) : u.top + u.height / 2 - (v.top + visible / 2);
    var max = Math.max(0, view.scrollHeight - view.clientHeight);
    var to = Math.max(0, Math.min(max, view.scrollTop + dist));
    if (Math.abs(to - view.scrollTop) < 2) {
      resolve();
      return;
    }
    if (reducedMotion) {
      view.scrollTop = to;
      resolve();
      return;
    }
    var done = false;
    var timer = null;
    function onScrollEnd() {
      if (Math.abs(view.scrollTop - to) < 2) finish();
    }
    function finish() {
      if (done) return;
      done = true;
      clearTimeout(timer);
      view.removeEventListener("scrollend", onScrollEnd);
      resolve();
    }
    // Engines without the scroll-end notice finish on the timer. A notice left over from an
    // earlier scroll is not this scroll's end.
    view.addEventListener("scrollend", onScrollEnd);
    timer = setTimeout(finish, TOUR_SCROLL_WAIT_MS);
    view.scrollTo({ top: to, behavior: "smooth" });
  });
}

// Where hole and card go, from the window size, the targets' union rectangle (or none), the
// step's padding and side, and the card's height at a given width. No page access, so every
// window size and target can be tried directly.
function tourPlacement(W, H, union, step, cardHeightAt) {
  if (!union) {
    var h0 = cardHeightAt(TOUR_CARD_W);
    return {
      side: "center",
      hole: null,
      cardWidth: TOUR_CARD_W,
      left: (W - TOUR_CARD_W) / 2,
      top: (H - h0) / 2,
    };
  }
  var pad = step && step.pad ? step.pad : [TOUR_PAD, TOUR_PAD, TOUR_PAD, TOUR_PAD];
  var hole = {
    left: Math.max(4, union.left - pad[3]),
    top: Math.max(4, union.top - pad[0]),
    right: Math.min(W - 4, union.right + pad[1]),
    bottom: Math.min(H - 4, union.bottom + pad[2]),
  };
  var roomRight = W - TOUR_MARGIN - TOUR_GAP - hole.right;
  var roomLeft = hole.left - TOUR_GAP - TOUR_MARGIN;
  var ch272 = cardHeightAt(TOUR_CARD_W);
  var side;
  if (step && (step.place === "right" || step.place === "left")) side = step.place;
  else if (roomRight >= TOUR_CARD_W) side = "right";
  else if (roomLeft >= TOUR_CARD_W) side = "left";
  else if (hole.bottom + TOUR_GAP + ch272 <= H - TOUR_MARGIN) side = "below";
  else if (hole.top - TOUR_GAP - ch272 >= TOUR_MARGIN) side = "above";
  else side = roomRight >= roomLeft ? "right" : "left";

  var cw = TOUR_CARD_W;
  if (side === "right" || side === "left") {
    var room = side === "right" ? roomRight : roomLeft;
    cw = Math.max(TOUR_CARD_MIN_W, Math.min(TOUR_CARD_W, room));
    // Too little room: the hole gives way so that the card never covers it.
    if (room < TOUR_CARD_MIN_W) {
      if (side === "right") hole.right -= TOUR_CARD_MIN_W - room;
      else hole.left += TOUR_CARD_MIN_W - room;
    }
  }
  var ch = cw === TOUR_CARD_W ? ch272 : cardHeightAt(cw);
  var cx = (hole.left + hole.right) / 2;
  var cy = (hole.top + hole.bottom) / 2;
  function inTop(v) {
    return Math.max(TOUR_MARGIN, Math.min(H - ch - TOUR_MARGIN, v));
  }
  function inLeft(v) {
    return Math.max(TOUR_MARGIN, Math.min(W - cw - TOUR_MARGIN, v));
  }
  var left, top, arrow;
  if (side === "right") {
    left = hole.right + TOUR_GAP;
    top = inTop(cy - ch / 2);
    arrow = "arrow-left";
  } else if (side === "left") {
    left = hole.left - TOUR_GAP - cw;
    top = inTop(cy - ch / 2);
    arrow = "arrow-right";
  } else if (side === "below") {
    top = hole.bottom + TOUR_GAP;
    left = inLeft(cx - cw / 2);
    arrow = "arrow-top";
  } else {
    top = hole.top - TOUR_GAP - ch;
    left = inLeft(cx - cw / 2);
    arrow = "arrow-bottom";
  }
  var out = { side: side, hole: hole, cardWidth: cw, cardHeight: ch, left: left, top: top, arrow: arrow };
  if (side === "right" || side === "left") out.ay = Math.max(18, Math.min(ch - 18, cy - top));
  else out.ax = Math.max(18, Math.min(cw - 18, cx - left));
  return out;
}

function positionTour() {
  if (!tourOpen) return;
  var card = tourEl("tour-card");
  var hole = tourEl("tour-hole");
  TOUR_ARROWS.forEach(function (c) {
    card.classList.remove(c);
  });
  card.style.width = TOUR_CARD_W + "px";
  var step = TOUR_STEPS[tourIdx];
  var W = window.innerWidth;
  var H = window.innerHeight;
  var p = tourPlacement(W, H, tourTargetRect(step), step, function (w) {
    card.style.width = w + "px";
    return card.offsetHeight;
  });
  card.style.width = p.cardWidth + "px";
  if (!p.hole) {
    collapseTourHole();
    hole.classList.add("empty");
  } else {
    hole.classList.remove("empty");
    hole.style.left = p.hole.left + "px";
    hole.style.top = p.hole.top + "px";
    hole.style.width = p.hole.right - p.hole.left + "px";
    hole.style.height = p.hole.bottom - p.hole.top + "px";
  }
  card.style.left = p.left + "px";
  card.style.top = p.top + "px";
  card.style.removeProperty("--ax");
  card.style.removeProperty("--ay");
  if (p.arrow) {
    card.classList.add(p.arrow);
    if (p.ay !== undefined) card.style.setProperty("--ay", p.ay + "px");
    if (p.ax !== undefined) card.style.setProperty("--ax", p.ax + "px");
  }
}
// ---- end of onboarding tour ----

// ==== Start run ====
var SAVED_SETTINGS_MISSING = "Geen opgeslagen instellingen gevonden";
var TOUR_DELAY_MS = 400;
var DAY_REPORT_MS = 60000;

// The page's local calendar date, "YYYY-MM-DD".
function todayStr() {
  return localDateText(new Date());
}

function syncToday() {
  invoke("set_today", { today: todayStr() }).catch(ignoreRejection);
}

function isPlainObject(v) {
  return v !== null && typeof v === "object" && !Array.isArray(v);
}

function isInterval(v) {
  return typeof v === "number" && isFinite(v) && v >= 0;
}

function badRecord(what) {
  throw new Error("saved settings: " + what);
}

// The active list: enabled built-ins in catalogue order; then the stored intervals.
// Checked whole before anything changes, so a bad record leaves this step undone.
function applySavedReminders(saved) {
  if (!hasOwn(saved, "reminder_enabled")) return;
  var enabled = saved.reminder_enabled;
  if (!isPlainObject(enabled)) badRecord("reminder_enabled");
  var intervals = hasOwn(saved, "reminder_intervals") ? saved.reminder_intervals : {};
  if (!isPlainObject(intervals)) badRecord("reminder_intervals");
  Object.keys(intervals).forEach(function (key) {
    if (!isInterval(intervals[key])) badRecord("interval of " + key);
  });
  activeKeys = allReminders
    .filter(function (entry) {
      return !isCustomKey(entry.key) && hasOwn(enabled, entry.key) && enabled[entry.key] === true;
    })
    .map(function (entry) {
      return entry.key;
    });
  Object.keys(intervals).forEach(function (key) {
    defaultIntervals[key] = intervals[key];
  });
}

// A stored key the page can use: "custom_" and at least one more character.
function isUsableCustomKey(key) {
  return isCustomKey(key) && key.length > "custom_".length;
}

function checkCustomRecord(c) {
  if (!isPlainObject(c)) badRecord("custom reminder");
  if (typeof c.key !== "string") badRecord("custom key");
  ["title", "subtitle"].forEach(function (field) {
    if (hasOwn(c, field) && c[field] !== null && typeof c[field] !== "string") badRecord("custom " + field);
  });
  if (hasOwn(c, "interval") && !isInterval(c.interval)) badRecord("custom interval");
}

// Custom reminders in stored order, after the built-ins; the enabled ones join the active list.
// An entry whose key the page cannot use (a bare "custom_", a built-in's key, "__proto__") is
// left out alone, with one console line, so that it does not hide every other one.
function applySavedCustoms(saved) {
  if (!hasOwn(saved, "custom_reminders")) return;
  var customs = saved.custom_reminders;
  if (!Array.isArray(customs)) badRecord("custom_reminders");
  customs.forEach(checkCustomRecord);
  customs.forEach(function (c) {
    if (!isUsableCustomKey(c.key)) {
      console.log("saved settings: skipped the custom reminder with the key " + JSON.stringify(drawnText(c.key)));
      return;
    }
    if (!findReminder(c.key)) {
      allReminders.push({
        key: c.key,
        name: c.title ? c.title : customNameFromKey(c.key),
        sub: c.subtitle ? c.subtitle : "",
        color: CUSTOM_COLOR,
        icon: CUSTOM_ICON,
      });
    }
    if (hasOwn(c, "interval")) defaultIntervals[c.key] = c.interval;
    if (c.enabled === true && activeKeys.indexOf(c.key) < 0) activeKeys.push(c.key);
  });
}

// Applies the stored settings in a fixed order; the first step that fails ends the load,
// keeping what was applied before it. The stored language is not read: the page keeps its own.
function applySavedSettings(reply) {
  var saved = parseReplyJson(reply);
  if (!isPlainObject(saved)) badRecord("not an object");
  applySavedPopupValues(saved);
  applySavedSchedule(saved);
  applySavedSwitches(saved);
  applySavedReminders(saved);
  applySavedCustoms(saved);
  redrawReminders();
}

function loadSavedSettings() {
  return invoke("get_saved_settings")
    .then(function (reply) {
      if (reply === "" || reply === null || reply === undefined) return;
      applySavedSettings(reply);
    })
    .catch(function () {
      console.log(SAVED_SETTINGS_MISSING);
      // What the steps before the failing one applied is shown, not only kept.
      redrawReminders();
    })
    .then(afterSavedSettings);
}

// The values the stored settings hold, back at the page's defaults, so that applying a record
// afterwards shows exactly that record (the start run only ever adds to the defaults).
function resetSavedView() {
  initDefaultSettingValues();
  ["setting-sound", "setting-darkmode", "setting-idle", "setting-fullscreen"].forEach(function (id) {
    setSwitch(document.getElementById(id), false);
  });
  document.body.classList.remove("dark");
  syncDependentRows();
  schedule = defaultSchedule();
  allReminders = allReminders.filter(function (entry) {
    return !isCustomKey(entry.key);
  });
  activeKeys = defaultActive.slice();
  defaultIntervals = Object.assign(Object.create(null), RECOMMENDED_INTERVALS);
}

// After a refused change: reads what the native side holds (the stored settings and the start
// at sign-in) and draws that. A read-back that crossed a later change is asked again, so it
// never draws over what the user did meanwhile.
function resyncAfterRefusal() {
  var sentBefore = changesSent;
  var settings = invoke("get_saved_settings");
  // A start at sign-in that cannot be asked for keeps its switch as it is.
  var autostart = invoke("get_autostart").catch(function () {
    return null;
  });
  return Promise.all([settings, autostart]).then(function (replies) {
    if (sentBefore !== changesSent) return resyncAfterRefusal();
    drawReadBack(replies[0]);
    if (replies[1] === true || replies[1] === false) setSwitch(document.getElementById("setting-autostart"), replies[1]);
    return undefined;
  }, ignoreRejection);
}

// An empty reply means no stored settings: the native side runs on its defaults. A reply that
// does not parse tells nothing, and the page stays as it is.
function drawReadBack(reply) {
  var saved = null;
  if (reply !== "" && reply !== null && reply !== undefined) {
    try {
      saved = parseReplyJson(reply);
    } catch (e) {
      return;
    }
    if (!isPlainObject(saved)) return;
  }
  resetSavedView();
  try {
    if (saved) applySavedSettings(saved);
  } catch (e) {
    // As at start: what the steps before the bad one applied is shown.
  }
  reflectScheduleToggle();
  setSchedTimeDisplay();
  renderSchedDays();
  redrawReminders();
  if (editingKey !== null && !findReminder(editingKey)) closeCustomForm();
  if (currentInfoKey !== null && isShown("info-overlay")) populateInfoCard(currentInfoKey);
}

function isOnboarded() {
  try {
    return window.localStorage.getItem("wempo_onboarded") !== null;
  } catch (e) {
    return false;
  }
}

function afterSavedSettings() {
  if (isOnboarded()) return;
  setTimeout(function () {
    startTour();
  }, TOUR_DELAY_MS);
}

function onActiveChanged(event) {
  var running = !!(event && event.payload);
  if (running === isActive) return;
  isActive = running;
  swapHomeState(running);
}

function onDndChanged(event) {
  var minutes = Number(event && event.payload);
  if (minutes > 0) showDndActive(minutes * 60);
  else showDndOff();
}

// The second registration waits for the first; a failed one leaves the page deaf to the tray.
function listenTrayEvents() {
  listen("active-changed", onActiveChanged)
    .then(function () {
      return listen("dnd-changed", onDndChanged);
    })
    .catch(ignoreRejection);
}

function askRunningState() {
  invoke("is_active").then(function (running) {
    if (running !== true) return;
    isActive = true;
    var btn = document.getElementById("start-btn");
    if (!btn.classList.contains("active")) {
      btn.classList.add("active");
      startBreathing();
    }
    setHomeTexts();
  }, ignoreRejection);
}

function askAutostart() {
  invoke("get_autostart").then(function (on) {
    if (on === true) setAutostartSwitch(true);
  }, ignoreRejection);
}

// A user-timing mark, so start-up can be measured from outside the page.
function markStartStep(name) {
  try {
    performance.mark(name);
  } catch (e) {
    // Timing is a nicety; the start goes on without it.
  }
}

// The groups that are one Tab stop each, with the arrows inside; and Tab kept in the page.
function initKeyboardGroups() {
  rovingGroup(document.getElementById("pool-grid"), ".sticker-name, .sticker-info, .sticker-edit, .sticker-del", true);
  rovingGroup(document.getElementById("active-list"), ".r-int, .r-snooze, .r-x", true);
  rovingGroup(document.getElementById("today-list"), ".tt-part, .tc-repeat, .tc-del, .tc-add, .tc-dismiss", true);
  rovingGroup(document.getElementById("sched-days"), ".sched-day");
  rovingGroup(document.getElementById("dnd-chips"), ".dnd-chip");
  syncRoving(document.getElementById("dnd-chips"));
  rovingGroup(document.getElementById("today-stats-list"), ".stat-row");
  rovingGroup(document.getElementById("week-stats-list"), ".week-row");
  document.addEventListener("keydown", wrapTab);
  // On the window, capturing, and registered before the tour's own key listener there, so that
  // every key counts, also those the tour keeps from the page.
  window.addEventListener("keydown", function () {
    lastInputWasKey = true;
  }, true);
  window.addEventListener("pointerdown", function () {
    lastInputWasKey = false;
  }, true);
  document.addEventListener("focusin", function (e) {
    if (e.target.tagName === "INPUT" && lastInputWasKey) e.target.classList.add("key-focus");
  });
  document.addEventListener("focusout", function (e) {
    if (e.target.tagName === "INPUT") e.target.classList.remove("key-focus");
  });
}

// The start run: one pass, in this order; replies are handled after it.
setLang(detectLang());
initKeyboardGroups();

syncTimers();
startRingTimers();
renderPool();
markStartStep("pool-drawn");
renderActiveList();
startSnoozeRefresh();
document.addEventListener("visibilitychange", function () {
  if (document.visibilityState === "hidden") return;
  syncTimers();
  refreshSnoozeIndicators();
  resumeBreathing();
});

initNavigation();
initProgressView();
initStartButton();
initSettingsPanel();
initInfoCard();
initTour();

initUpdatePrompt();

initSchedule();
initCustomForm();
initTodayForm();

listenTrayEvents();

initDndCard();

initDefaultSettingValues();

loadSavedSettings();

startTodayList();

showScheduleAtStart();

syncToday();
setInterval(function () {
  syncToday();
}, DAY_REPORT_MS);

invoke("set_language", { lang: getLang() }).catch(ignoreRejection);

askRunningState();

askAutostart();

applyLanguage();
// ---- end of start run ----
