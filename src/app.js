// The settings page's script. One plain script sharing its global scope with i18n.js: the
// shared helpers first, then one section per area, and the start run last, in its fixed order.
// A function that an area leaves empty here is one that area has not drawn yet; callers may
// call it at any time.
"use strict";

// ==== Shared helpers: escaping, visibility, soft folds, row entry ====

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
