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
// The page owns the work-hours rule: it stores it through the native side and reports, at load,
// after each change and every 30 s, whether now lies outside it.
var WEEKDAY_KEYS = ["day.mon", "day.tue", "day.wed", "day.thu", "day.fri", "day.sat", "day.sun"];
var SCHED_EVAL_MS = 30000;
var schedule = { enabled: false, start: "09:00", end: "17:00", days: [true, true, true, true, true, true, true] };
var schedEvalInterval = null;

// "HH:MM" -> [hour, minute] as decimal integers; a part that is not a number reads as 0.
function schedParts(text) {
  const [h, m] = String(text).split(":");
  const hour = parseInt(h, 10);
  const minute = parseInt(m, 10);
  return [Number.isFinite(hour) ? hour : 0, Number.isFinite(minute) ? minute : 0];
}

function clockPad(n) {
  return String(n).padStart(2, "0");
}

// A stored time is taken only when it reads as a clock time; anything else keeps the page's value.
function isClockText(text) {
  const m = /^(\d{1,2}):(\d{1,2})$/.exec(typeof text === "string" ? text : "");
  return Boolean(m) && Number(m[1]) < 24 && Number(m[2]) < 60;
}

function reflectScheduleToggle() {
  const sw = document.getElementById("setting-schedule");
  sw.classList.toggle("on", schedule.enabled);
  sw.classList.toggle("off", !schedule.enabled);
  // The time rows and day chips follow the switch even before the settings panel's own pass.
  document.querySelectorAll("#sec-schedule .sched-dep").forEach((el) => el.classList.toggle("disabled", !schedule.enabled));
  syncDependentRows();
}

function setSchedTimeDisplay() {
  const [sh, sm] = String(schedule.start).split(":");
  const [eh, em] = String(schedule.end).split(":");
  document.getElementById("sched-start-h").textContent = sh || "";
  document.getElementById("sched-start-m").textContent = sm || "";
  document.getElementById("sched-end-h").textContent = eh || "";
  document.getElementById("sched-end-m").textContent = em || "";
}

function renderSchedDays() {
  const box = document.getElementById("sched-days");
  box.textContent = "";
  WEEKDAY_KEYS.forEach((key, i) => {
    const chip = document.createElement("button");
    chip.type = "button";
    chip.className = "sched-day" + (schedule.days[i] ? " on" : "");
    chip.dataset.day = String(i);
    chip.textContent = t(key);
    box.appendChild(chip);
  });
}

// which: "start" or "end"; part: "hour" or "minute". Neither part carries into the other.
function bumpSched(which, part) {
  let [h, m] = schedParts(schedule[which]);
  if (part === "hour") h = (h + 1) % 24;
  else m = (m + 15) % 60;
  schedule[which] = clockPad(h) + ":" + clockPad(m);
  setSchedTimeDisplay();
  persistSchedule();
}

function persistSchedule() {
  const args = { enabled: schedule.enabled, start: schedule.start, end: schedule.end, days: schedule.days.slice() };
  invoke("set_schedule", args).then(evalSchedule, evalSchedule);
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
    document.getElementById(id).addEventListener("click", () => {
      if (schedule.enabled) bumpSched(which, part);
    });
  }
  document.getElementById("sched-days").addEventListener("click", (ev) => {
    const chip = ev.target.closest(".sched-day");
    if (!chip || !schedule.enabled) return;
    const i = Number(chip.dataset.day);
    schedule.days[i] = !schedule.days[i];
    chip.classList.toggle("on", schedule.days[i]);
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
var todayCheckInterval = null;
var todayLastId = 0;

function isPresetKey(key) {
  return PRESETS.some((p) => p.key === key);
}

function presetOf(key) {
  return PRESETS.find((p) => p.key === key);
}

function nowClockText(now) {
  return clockPad(now.getHours()) + ":" + clockPad(now.getMinutes());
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
  if (presetKey === null && typeof raw.text === "string" && Object.prototype.hasOwnProperty.call(LEGACY_PRESET_TEXT, raw.text)) {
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
    localStorage.setItem(TODAY_STORE, JSON.stringify({ date: todayStr(), items: todayReminders }));
  } catch (_) {
    // A full or refused storage keeps the list for this session only.
  }
}

function loadTodayReminders() {
  todayDateStr = todayStr();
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
      if (!stored || stored.date !== todayDateStr) {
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

function rolloverIfNewDay() {
  const today = todayStr();
  if (today === todayDateStr) return;
  todayDateStr = today;
  todayReminders = todayReminders.filter((it) => it.daily);
  todayReminders.forEach((it) => { it.fired = false; });
  saveTodayReminders();
  renderTodayList();
}

async function checkTodayReminders() {
  rolloverIfNewDay();
  if (typeof isActive === "undefined" || isActive !== true) return;
  const now = nowClockText(new Date());
  for (;;) {
    const item = todayReminders.find((it) => !it.fired && it.time === now);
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

function todayIcon(name) {
  const i = document.createElement("i");
  i.className = "ti ti-" + name;
  return i;
}

function todayCardButton(cls, icon, label) {
  const b = document.createElement("button");
  b.type = "button";
  b.className = cls;
  b.title = label;
  b.setAttribute("aria-label", label);
  b.appendChild(todayIcon(icon));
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
function bumpTodayTime(item, card, part) {
  let [h, m] = schedParts(item.time);
  if (part === "hour") h = (h + 1) % 24;
  else m = (m + 5) % 60;
  item.time = clockPad(h) + ":" + clockPad(m);
  item.fired = false;
  card.classList.remove("fired");
  card.querySelector(".tt-h").textContent = clockPad(h);
  card.querySelector(".tt-m").textContent = clockPad(m);
  saveTodayReminders();
  startTodayChecker();
}

function buildTodayCard(item) {
  const card = document.createElement("div");
  card.className = "today-card" + (item.fired && !item.daily ? " fired" : "");
  card.dataset.id = item.id;
  const icon = todayIcon(item.daily ? "calendar-repeat" : "clock");
  icon.classList.add("tc-ico");
  const { body, line } = todayCardBody(todayItemText(item));
  const [h, m] = item.time.split(":");
  const hour = document.createElement("span");
  hour.className = "tt-part tt-h";
  hour.textContent = h;
  const colon = document.createElement("span");
  colon.className = "tt-colon";
  colon.textContent = ":";
  const minute = document.createElement("span");
  minute.className = "tt-part tt-m";
  minute.textContent = m;
  line.append(hour, colon, minute);
  if (item.daily) {
    const daily = document.createElement("span");
    daily.className = "tc-daily";
    daily.textContent = "· " + t("everyDayLabel");
    line.appendChild(daily);
  }
  hour.addEventListener("click", () => bumpTodayTime(item, card, "hour"));
  minute.addEventListener("click", () => bumpTodayTime(item, card, "minute"));
  const repeat = todayCardButton("tc-repeat" + (item.daily ? " on" : ""), "repeat", t(item.daily ? "everyDayClickOnce" : "repeatEveryDay"));
  repeat.addEventListener("click", () => toggleTodayDaily(item.id));
  const del = todayCardButton("tc-del", "x", t("removeTitle"));
  del.addEventListener("click", () => animateOut(card, () => removeTodayReminder(item.id, true)));
  card.append(icon, body, repeat, del);
  return card;
}

function buildPresetPlaceholder(preset) {
  const card = document.createElement("div");
  card.className = "today-card preset-inactive";
  card.dataset.preset = preset.key;
  const icon = todayIcon("clock");
  icon.classList.add("tc-ico");
  const { body, line } = todayCardBody(t("preset." + preset.key));
  const tag = document.createElement("span");
  tag.className = "tc-tag";
  tag.textContent = t("suggestion");
  line.append(tag, document.createTextNode(" · " + preset.time));
  const add = todayCardButton("tc-add", "plus", t("addTitle"));
  const dismiss = todayCardButton("tc-dismiss", "x", t("hideSuggestion"));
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
}

function setPickValue(id, value) {
  document.getElementById(id).textContent = value;
}

function stepPick(id, values) {
  const el = document.getElementById(id);
  const i = values.indexOf(el.textContent);
  el.textContent = i < 0 ? values[0] : values[(i + 1) % values.length];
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
  hideSoft(document.getElementById("today-form"));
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
    if (ev.key === "Enter") {
      ev.preventDefault();
      document.getElementById("today-save").click();
    } else if (ev.key === "Escape") {
      closeTodayForm();
    }
  });
  document.getElementById("pick-hour").addEventListener("click", () => stepPick("pick-hour", PICK_HOURS));
  document.getElementById("pick-min").addEventListener("click", () => stepPick("pick-min", PICK_MINUTES));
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
  document.getElementById("dnd-status-text").textContent = t("dndLeft").replace("{m}", String(minutes));
}

// Quick changes in either direction end with exactly the last requested side shown.
function swapDnd(source, target) {
  if (dndSwapT !== null) {
    clearTimeout(dndSwapT);
    dndSwapT = null;
  }
  if (target.dataset.open === "1") return;
  const sourceShown = getComputedStyle(source).display !== "none";
  hideSoft(source);
  if (sourceShown && !reducedMotion) {
    dndSwapT = setTimeout(() => {
      dndSwapT = null;
      showSoft(target);
    }, DND_SWAP_MS);
  } else {
    showSoft(target);
  }
}

function showDndActive(secs) {
  swapDnd(document.getElementById("dnd-chips"), document.getElementById("dnd-active"));
  let left = secs;
  updateDndStatus(left);
  if (dndTimer !== null) clearInterval(dndTimer);
  dndTimer = setInterval(() => {
    left -= 1;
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
