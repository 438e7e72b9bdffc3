// The popup card. The native side decides all timing; it calls showPopup, revealPopup,
// hidePopupAnim and plays bubbleSound. These names must stay global (plain script).

var bubbleSound = new Audio("audio/bubble.mp3");
bubbleSound.volume = 0.5;
// Loaded at the first play: with sound off, no audio service is started.
bubbleSound.preload = "none";

// Band (and dots) colour and mark colour per popup type; `custom` serves every other type.
var colors = {
  water: { band: "#7C7468", mark: "#EDE7D9" },
  ogen: { band: "#D5A021", mark: "#4B4237" },
  houding: { band: "#BD6B3C", mark: "#EDE7D9" },
  lopen: { band: "#8F8242", mark: "#4B4237" },
  adem: { band: "#A08C84", mark: "#4B4237" },
  knipperen: { band: "#D5A021", mark: "#4B4237" },
  polsen: { band: "#BD6B3C", mark: "#EDE7D9" },
  nek: { band: "#7C7468", mark: "#EDE7D9" },
  kaak: { band: "#8F8242", mark: "#4B4237" },
  snacken: { band: "#BD6B3C", mark: "#EDE7D9" },
  helderheid: { band: "#D5A021", mark: "#4B4237" },
  custom: { band: "#D5A021", mark: "#4B4237" },
};

var lastData = null;
var DOT_COUNT = 7;
var DEFAULT_DISPLAY_MS = 5000;
var dotTimers = [];
// The frame that fades the card in; cancelled on hide so a late frame never shows a faded card.
var revealFrame = 0;

function popupEl(id) {
  return document.getElementById(id);
}

function colorsFor(type) {
  return Object.prototype.hasOwnProperty.call(colors, type) ? colors[type] : colors.custom;
}

function asText(value) {
  return value === undefined || value === null ? "" : String(value);
}

// The most characters of a title or subtitle the card lays out; a hand-edited settings file may
// hold megabytes. The commands still get the whole text.
var DRAWN_TEXT_MAX = 300;

function drawnText(text) {
  if (text.length <= DRAWN_TEXT_MAX) return text;
  var end = DRAWN_TEXT_MAX;
  var last = text.charCodeAt(end - 1);
  if (last >= 0xd800 && last <= 0xdbff) end--;
  return text.slice(0, end) + "\u2026";
}

function clearDotTimers() {
  dotTimers.forEach(function (id) {
    clearTimeout(id);
  });
  dotTimers = [];
}

function cancelRevealFrame() {
  if (revealFrame) cancelAnimationFrame(revealFrame);
  revealFrame = 0;
}

function storedLang() {
  try {
    return window.localStorage.getItem("wempo_lang");
  } catch (e) {
    return null;
  }
}

function showPopup(data) {
  lastData = data;
  var lang = storedLang();
  if (lang) setLang(lang);
  popupEl("snooze-btn").textContent = t("popupSnooze");

  cancelRevealFrame();
  popupEl("popup").classList.remove("in");

  var c = colorsFor(data && data.type);
  popupEl("popup-side").style.background = c.band;
  popupEl("popup-mark").style.color = c.mark;

  // Titles may come from the user: always text, never markup.
  popupEl("popup-title").textContent = drawnText(asText(data && data.title));
  popupEl("popup-sub").textContent = drawnText(asText(data && data.subtitle));

  popupEl("skip-btn").title = t(data && data.type === "once" ? "popupSkipOnceTitle" : "popupSkipTitle");

  clearDotTimers();
  for (var i = 0; i < DOT_COUNT; i++) {
    var dot = popupEl("d" + i);
    dot.style.background = c.band;
    dot.classList.remove("gone");
  }
}

function dimDotLater(index, delay) {
  dotTimers.push(
    setTimeout(function () {
      popupEl("d" + index).classList.add("gone");
    }, delay),
  );
}

function revealPopup() {
  var card = popupEl("popup");
  void card.offsetWidth; // start the fade from the hidden state
  cancelRevealFrame();
  revealFrame = requestAnimationFrame(function () {
    revealFrame = 0;
    card.classList.add("in");
  });

  clearDotTimers();
  var displayMs = (lastData && lastData.duration) || DEFAULT_DISPLAY_MS;
  var step = displayMs / DOT_COUNT;
  // Right to left: the last dot dims at once, the first at six sevenths of the time.
  for (var i = DOT_COUNT - 1; i >= 0; i--) {
    dimDotLater(i, (DOT_COUNT - 1 - i) * step);
  }
}

function hidePopupAnim() {
  clearDotTimers();
  cancelRevealFrame();
  popupEl("popup").classList.remove("in");
}

function sendPopupCommand(name, args) {
  // The reply carries nothing the card needs, and a failure has nothing left to undo.
  Promise.resolve()
    .then(function () {
      return window.__WEMPO__.invoke_command(name, args);
    })
    .catch(function () {});
}

popupEl("snooze-btn").addEventListener("click", function () {
  hidePopupAnim();
  sendPopupCommand("snooze_popup", {
    rtype: asText(lastData && lastData.type),
    title: asText(lastData && lastData.title),
    subtitle: asText(lastData && lastData.subtitle),
  });
});

popupEl("skip-btn").addEventListener("click", function () {
  hidePopupAnim();
  sendPopupCommand("skip_popup", { rtype: asText(lastData && lastData.type) });
});
