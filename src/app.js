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

function softSet(el, m) {
  SOFT_SIZE_PROPS.forEach(function (p) {
    el.style[p] = (m ? m[p] : 0) + "px";
  });
}

// Unfolds a form or card in place, so that what lies below moves down smoothly.
function showSoft(el, display) {
  if (!el) return;
  clearTimeout(el._softTimer);
  el.setAttribute("data-open", "1");
  softClear(el);
  el.style.display = display || "flex";
  if (reducedMotion) return;
  var m = softMeasure(el);
  el.style.overflow = "hidden";
  softSet(el, null);
  el.style.opacity = "0";
  el.style.transform = "translateY(-4px)";
  void el.offsetHeight;
  el.style.transition = SOFT_TRANSITION;
  softSet(el, m);
  el.style.opacity = "1";
  el.style.transform = "none";
  el._softTimer = setTimeout(function () {
    softClear(el);
  }, SOFT_MS + 20);
}

// Folds it away again; from wherever an unfold has reached.
function hideSoft(el) {
  if (!el) return;
  el.setAttribute("data-open", "");
  clearTimeout(el._softTimer);
  if (getComputedStyle(el).display === "none") return;
  if (reducedMotion) {
    el.style.display = "none";
    return;
  }
  var m = softMeasure(el);
  el.style.overflow = "hidden";
  softSet(el, m);
  el.style.opacity = "1";
  el.style.transform = "none";
  void el.offsetHeight;
  el.style.transition = SOFT_TRANSITION;
  softSet(el, null);
  el.style.opacity = "0";
  el.style.transform = "translateY(-4px)";
  el._softTimer = setTimeout(function () {
    el.style.display = "none";
    softClear(el);
  }, SOFT_MS + 20);
}

// Marks a freshly drawn row so that only rows new since the list's last draw slide in.
// The drawing code starts `seen` empty and stores it in renderedKeys at the end of each draw.
function markEnter(listName, el, id, seen) {
  var before = renderedKeys[listName];
  if (!before || !before.has(id)) el.classList.add("enter");
  seen.add(id);
}
// ---- end of shared helpers ----

// ==== Native bridge ====
function invoke(name, args) {
  return window.__WEMPO__.invoke_command(name, args === undefined ? {} : args);
}
// ---- end of native bridge ----

// ==== Reminder choice: catalogue, pool, active list, info card ====
function renderPool() {}
function renderActiveList() {}
function populateInfoCard() {}
// ---- end of reminder choice ----

// ==== Home view: views, start button, timers and rings ====
function showCenter(view) {}
function setHomeTexts() {}
function setQuote() {}
function swapHomeState() {}
// ---- end of home view ----

// ==== Progress view ====
function initProgressView() {}
function showProgress() {
  showCenter("progress");
}
function renderProgress() {}
// ---- end of progress view ----

// ==== Settings panel and language ====
function detectLang() {
  return getLang();
}
function initSettingsPanel() {}
function initDefaultSettingValues() {}
function applySavedPopupValues(saved) {}
function applySavedSwitches(saved) {}
function setAutostartSwitch(on) {}
function syncDependentRows() {}
function applyLanguage() {
  applyStatic();
}
// ---- end of settings panel ----

// ==== Custom reminder form ====
function initCustomForm() {}
function openCustomForm(key) {}
function updateCustomPreview() {}
function setCustomInterval(secs) {}
// ---- end of custom reminder form ----

// ==== Work-hours schedule ====
function initSchedule() {}
function applySavedSchedule(saved) {}
function showScheduleAtStart() {}
function renderSchedDays() {}
// ---- end of work-hours schedule ----

// ==== Today list ====
function initTodayForm() {}
function startTodayList() {}
function renderTodayList() {}
// ---- end of Today list ----

// ==== Do-not-disturb card ====
function initDndCard() {}
function showDndActive(secs) {}
function showDndOff() {}
// ---- end of do-not-disturb card ----

// ==== Update prompt ====
function initUpdatePrompt() {}
function showUpdateBar() {}
// ---- end of update prompt ----

// ==== Onboarding tour ====
function initTour() {}
function startTour() {}
function renderTourText() {}
function positionTour() {}
// ---- end of onboarding tour ----

// ==== Start run ====
setLang(detectLang());
initSettingsPanel();
initProgressView();
initUpdatePrompt();
initSchedule();
initCustomForm();
initTodayForm();
initTour();
initDndCard();
initDefaultSettingValues();
startTodayList();
showScheduleAtStart();
applyLanguage();
// ---- end of start run ----
