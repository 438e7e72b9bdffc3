// Texts of both pages in Dutch, English and Spanish, and the lookup that picks one in the
// current language. Plain script: everything here is global in the page that loads it.
//
// Texts are plain text (no <, > or &), so a page may put them into markup as they are. A text
// that names the system is one entry per system ({ windows, linux }); the lookup picks the one
// of the system the program is built for, as the shell's bridge names it.
// Placeholders ({v}, {p}, {m}, {n}, {count}, {title}) appear once in their text; the caller
// replaces the first occurrence.

var LANG_NAMES = { nl: "Nederlands", en: "English", es: "Español" };

var LOCALE = { nl: "nl-NL", en: "en-GB", es: "es-ES" };

var TRANSLATIONS = {
  nl: {
    // Home view
    tagline: "Jouw stille werkmaatje.",
    giveMeA: "give me a",
    tapTo: "tap to",
    wempo: "WEMPO",
    stop: "STOP",
    notActive: "Niet actief",
    active: "Wempo is actief",
    // Reminder pool and custom reminder form
    available: "Beschikbaar",
    clickToActivate: "Klik om te activeren →",
    own: "Eigen",
    customWhatLabel: "Waar wil je aan herinnerd worden?",
    customWhatPh: "bv. Telefoon wegleggen",
    customHowOften: "Hoe vaak?",
    customExtraLabel: "Extra regel (optioneel)",
    customExtraPh: "bv. Leg hem even uit het zicht",
    customPreview: "Voorbeeld",
    cancel: "Annuleren",
    add: "Toevoegen",
    remove: "Verwijderen",
    edit: "Bewerken",
    save: "Opslaan",
    testPopup: "Voorbeeld tonen",
    // Settings panel
    settings: "Instellingen",
    secPopup: "Popup",
    popupDuration: "Popup duur",
    popupPosition: "Popup positie",
    popupSize: "Popup grootte",
    snoozeDuration: "Snooze duur",
    sound: "Geluidje",
    volumeLabel: "Geluidsvolume",
    "vol.soft": "Zacht",
    "vol.medium": "Medium",
    "vol.loud": "Hard",
    behavior: "Gedrag",
    autostart: { windows: "Autostart met Windows", linux: "Automatisch starten bij inloggen" },
    pauseWhenAway: "Pauzeer bij afwezigheid",
    awayAfter: "Afwezig na",
    quietFullscreen: "Stil bij volledig scherm",
    appearance: "Uiterlijk",
    darkMode: "Dark mode",
    language: "Taal",
    showOnboarding: "Uitleg opnieuw tonen",
    // Info card
    infoWhy: "Waarom dit helpt",
    infoRecommended: "Aanbevolen",
    infoHow: "Zo werkt het",
    activate: "Activeren",
    // Version and updates
    versionLabel: "Versie",
    checkUpdates: "Controleren op updates",
    updateChecking: "Zoeken naar updates…",
    updateLatest: "Je hebt de nieuwste versie",
    updateFailed: "Bijwerken lukte niet, probeer het later opnieuw",
    updateAvailable: "Nieuwe versie {v} beschikbaar",
    updateNow: "Bijwerken",
    updateDownloading: "Downloaden… {p}%",
    updateInstalling: "Installeren…",
    // Onboarding tour
    tourNext: "Volgende",
    tourBack: "Terug",
    tourSkip: "Overslaan",
    tourStart: "Laten we gaan",
    tourDone: "Aan de slag",
    tourFlow1: "Kies",
    tourFlow2: "Je lijst",
    tourFlow3: "Start",
    tourFlow4: "Melding",
    "tour.1.t": "Welkom bij Wempo",
    "tour.2.t": "1. Kies wat je wilt",
    "tour.3.t": "2. Je lijst",
    "tour.4.t": "3. Druk op WEMPO",
    "tour.5.t": "Vandaag",
    "tour.6.t": "Niet storen",
    "tour.7.t": "Jouw popup",
    "tour.8.t": "Slim stil",
    "tour.9.t": "Voortgang",
    "tour.10.t": "Klaar!",
    "tour.1.d": "Wempo geeft je door de dag kleine seintjes om gezonder te werken. Zo werkt het:",
    "tour.2.d": "Klik links op een kaart, bijvoorbeeld Water drinken, en hij verschijnt rechts in je lijst. ⓘ vertelt waarom het helpt, en met + Eigen maak je er zelf een.",
    "tour.3.d": "Alles in je lijst komt als popup langs. Klik op de tijd om het interval te veranderen; de rand loopt vol tot de volgende popup. Met ✕ haal je een regel weg.",
    "tour.4.d": "Druk op WEMPO en de herinneringen beginnen. Nog een klik en alles pauzeert.",
    "tour.5.d": "Een eenmalige herinnering op een vast tijdstip, zoals lunch of een belletje. Met ↻ komt hij elke dag terug.",
    "tour.6.d": "In een call of aan het presenteren? Zet alle popups even stil, van 30 minuten tot 2 uur.",
    "tour.7.d": "Kies positie, grootte, duur en geluid, en zie het meteen met Voorbeeld tonen.",
    "tour.8.d": "Ben je even weg of kijk je iets op volledig scherm? Dan houdt Wempo zich stil. Je kunt hem ook alleen tijdens werkuren laten lopen.",
    "tour.9.d": "Zie wat je vandaag en deze week hebt gedaan.",
    "tour.10.d": "Wempo blijft rechtsonder in het systeemvak draaien; met een rechtsklik pauzeer je of zet je Niet storen aan. Deze uitleg vind je terug onder Instellingen bij Uitleg opnieuw tonen.",
    // Work-hours schedule (day chips Monday first)
    scheduleSection: "Schema",
    activeHoursLabel: "Alleen tijdens werkuren",
    schedFrom: "Van",
    schedTo: "Tot",
    "day.mon": "Ma",
    "day.tue": "Di",
    "day.wed": "Wo",
    "day.thu": "Do",
    "day.fri": "Vr",
    "day.sat": "Za",
    "day.sun": "Zo",
    // Progress view
    progress: "Voortgang",
    // Names of controls for screen readers
    navHome: "Start",
    close: "Sluiten",
    addOwnReminder: "Eigen: een eigen herinnering toevoegen",
    addTodayItem: "Eigen: iets voor vandaag toevoegen",
    dndFor: "Niet storen voor",
    dndTurnOff: "Niet storen uitzetten",
    hourPart: "uur",
    minutePart: "minuut",
    back: "Terug",
    today: "Vandaag",
    yesterday: "Gisteren",
    pastWeek: "Afgelopen week",
    done: "gedaan",
    // Active list and Today list
    activeReminders: "Actieve herinneringen",
    clickStickerStart: "Klik links op een sticker om te beginnen.",
    snoozed: "Gesnoozed",
    todayWhatLabel: "Waar moet je aan denken?",
    todayWhatPh: "bv. Tandarts bellen",
    todayWhenLabel: "Hoe laat?",
    everyDayLabel: "elke dag",
    everyDayClickOnce: "Elke dag — klik voor eenmalig",
    repeatEveryDay: "Elke dag herhalen",
    removeTitle: "Weghalen",
    addTitle: "Toevoegen",
    suggestion: "Suggestie",
    hideSuggestion: "Suggestie weghalen",
    everyDaySub: "Elke dag",
    oneTimeReminder: "Eenmalige herinnering",
    ownReminderDefault: "Je eigen herinnering.",
    // Do-not-disturb card
    dnd: "Niet storen",
    turnOff: "Uitzetten",
    dnd30: "30 min",
    dnd60: "1 uur",
    dnd120: "2 uur",
    dndLeft: "nog {m} min",
    // Interval labels
    every: "Elke",
    sec: "sec",
    min: "min",
    // Popup page
    popupSnooze: "snooze",
    popupSkipTitle: "Sluiten (niet gedaan)",
    popupSkipOnceTitle: "Niet meer relevant",
    // Popup positions and sizes
    "pos.top-right": "Rechtsboven",
    "pos.top-left": "Linksboven",
    "pos.bottom-right": "Rechtsonder",
    "pos.bottom-left": "Linksonder",
    "size.small": "Klein",
    "size.medium": "Medium",
    "size.large": "Groot",
    // Today suggestions
    "preset.lunch": "Lunch",
    "preset.home": "Naar huis",
    // Reminder names
    "rem.water": "Water drinken",
    "rem.ogen": "20-20-20 ogen",
    "rem.houding": "Houding",
    "rem.lopen": "Sta even op",
    "rem.adem": "Adem bewust",
    "rem.knipperen": "Knipperen",
    "rem.polsen": "Polsen",
    "rem.nek": "Nek stretch",
    "rem.kaak": "Kaak ontspannen",
    "rem.snacken": "Gezond snacken",
    "rem.helderheid": "Helderheid",
    // Reminder explanations for the info card
    "remdesc.water": "Neem een paar flinke slokken water.",
    "remdesc.ogen": "Kijk 20 seconden naar iets op ~6 meter afstand.",
    "remdesc.houding": "Ga rechtop zitten en laat je schouders zakken.",
    "remdesc.lopen": "Sta op en loop een klein stukje.",
    "remdesc.adem": "Haal drie keer rustig en diep adem.",
    "remdesc.knipperen": "Knipper tien keer bewust met je ogen.",
    "remdesc.polsen": "Draai je polsen een paar keer rond.",
    "remdesc.nek": "Beweeg je hoofd rustig naar links en rechts.",
    "remdesc.kaak": "Laat je kaak los en houd je tanden van elkaar.",
    "remdesc.snacken": "Pak iets gezonds om te eten.",
    "remdesc.helderheid": "Stem je schermhelderheid af op het omgevingslicht.",
    "remwhy.water": "Ook een klein vochttekort maakt je moe en minder scherp. Kleine slokjes door de dag werken beter dan één grote fles aan het eind.",
    "remwhy.ogen": "Van dichtbij naar een scherm kijken laat je oogspieren de hele tijd aanspannen. Even in de verte kijken geeft ze rust en helpt tegen droge, moeie ogen.",
    "remwhy.houding": "Onderuitgezakt zitten belast je nek, schouders en onderrug. Een korte check houdt je lijf in balans, voordat het gaat klagen.",
    "remwhy.lopen": "Lang stilzitten remt je bloedsomloop en maakt je stijf. Een paar minuten bewegen geeft je lijf en je hoofd nieuwe energie.",
    "remwhy.adem": "Als het druk is, adem je vaak snel en hoog. Een paar rustige, diepe ademhalingen kalmeren je zenuwstelsel en helpen je weer te focussen.",
    "remwhy.knipperen": "Achter een scherm knipper je tot wel de helft minder. Bewust knipperen houdt je ogen vochtig en voorkomt branderigheid.",
    "remwhy.polsen": "Typen en muizen houden je polsen urenlang in dezelfde stand. Even losdraaien helpt je doorbloeding en houdt klachten weg.",
    "remwhy.nek": "Je hoofd weegt zo’n vijf kilo, en als je naar voren leunt, draagt je nek nog veel meer. Rustig bewegen haalt de spanning eruit.",
    "remwhy.kaak": "Bij stress en concentratie klem je vaak ongemerkt je kaken op elkaar. Dat kan hoofdpijn en een stijve nek geven; loslaten helpt meteen.",
    "remwhy.snacken": "Een gezond tussendoortje houdt je energie op peil en voorkomt de middagdip. En de koektrommel blijft langer dicht.",
    "remwhy.helderheid": "Een scherm dat veel feller of donkerder is dan je omgeving laat je ogen harder werken. Afstemmen op het licht voorkomt vermoeide ogen en hoofdpijn.",
    "remhow.ogen": "Elke 20 minuten — kijk even weg van je scherm.|20 seconden — zo lang heeft je oog nodig om te ontspannen.|6 meter verderop — uit het raam of naar de andere kant van de kamer.",
    // Day summary of the progress view
    dayblock: {
      details: "Details",
      timesOne: "1 keer",
      timesOther: "{n} keer",
      heads: {
        water: "Je dronk vandaag al {count} water.",
        ogen: "Je gaf je ogen vandaag al {count} rust.",
        houding: "Je ging vandaag al {count} even rechtop zitten.",
        lopen: "Je stond vandaag al {count} op.",
        adem: "Je ademde vandaag al {count} bewust.",
        knipperen: "Je knipperde vandaag al {count} bewust.",
        polsen: "Je gaf je polsen vandaag al {count} een pauze.",
        nek: "Je strekte je nek vandaag al {count}.",
        kaak: "Je ontspande je kaak vandaag al {count}.",
        snacken: "Je pakte vandaag al {count} iets gezonds.",
        helderheid: "Je stelde je scherm vandaag al {count} goed af.",
        custom: "Je deed vandaag al {count} \"{title}\".",
      },
      subs: {
        water: ["Je lijf draait er soepel op.", "Goed bezig, blijf klokken.", "Zo blijft je hoofd helder."],
        ogen: ["Je ogen zeggen dankjewel.", "Even in de verte, en weer door.", "Minder moeie ogen vanavond."],
        houding: ["Je rug merkt het verschil.", "Rechtop, schouders los.", "Je stoel is trots op je."],
        lopen: ["Elke stap telt.", "Je benen waren er blij mee.", "Even weg van je stoel, lekker."],
        adem: ["Rust zit in één ademhaling.", "In, uit, en weer verder.", "Je zenuwen hebben het gemerkt."],
        knipperen: ["Frisse ogen, helder beeld.", "Knipperen is gratis, goed zo.", "Geen droge ogen vandaag."],
        polsen: ["Je polsen typen weer soepel door.", "Klein gebaar, groot verschil.", "Je muis kan heus even wachten."],
        nek: ["Die spanning is eruit.", "Je nek draagt het nu makkelijker.", "Links, rechts, en lekker los."],
        kaak: ["Ontspannen kaak, rustig hoofd.", "Tanden los, goed zo.", "Je gezicht mag ook even chillen."],
        snacken: ["Brandstof voor de middag.", "Je energie blijft mooi op peil.", "De koektrommel heeft het nakijken."],
        helderheid: ["Je ogen hoeven nu minder hard te werken.", "Scherm en licht in balans.", "Klein knopje, groot verschil."],
        custom: ["Je eigen doel, goed volgehouden.", "Zelf bedacht, zelf gedaan.", "Zo maak je er een gewoonte van."],
      },
      zeroEarly: [
        ["De dag is nog jong.", "Je eerste popup komt vanzelf."],
        ["De dag is nog jong.", "Nog alle tijd voor een goede start."],
        ["De dag is nog jong.", "Start Wempo en we gaan los."],
      ],
      zeroLate: [
        ["Rustige dag.", "Morgen weer een kans."],
        ["Rustige dag.", "Ook rust telt mee."],
        ["Rustige dag.", "Morgen misschien een slokje water extra?"],
      ],
    },
    // Home view quotes, in order
    quotes: [
      "Werk slim. Je rug zal je dankbaar zijn.",
      "Kleine pauzes, grote impact.",
      "Je lichaam doet ook mee op kantoor.",
      "Gezond werken is geen luxe.",
    ],
  },
  en: {
    // Home view
    tagline: "Your quiet work buddy.",
    giveMeA: "give me a",
    tapTo: "tap to",
    wempo: "WEMPO",
    stop: "STOP",
    notActive: "Not active",
    active: "Wempo is active",
    // Reminder pool and custom reminder form
    available: "Available",
    clickToActivate: "Click to activate →",
    own: "Custom",
    customWhatLabel: "What should we remind you of?",
    customWhatPh: "e.g. Put your phone away",
    customHowOften: "How often?",
    customExtraLabel: "Extra line (optional)",
    customExtraPh: "e.g. Out of sight, out of mind",
    customPreview: "Preview",
    cancel: "Cancel",
    add: "Add",
    remove: "Remove",
    edit: "Edit",
    save: "Save",
    testPopup: "Show preview",
    // Settings panel
    settings: "Settings",
    secPopup: "Popup",
    popupDuration: "Popup duration",
    popupPosition: "Popup position",
    popupSize: "Popup size",
    snoozeDuration: "Snooze duration",
    sound: "Sound",
    volumeLabel: "Sound volume",
    "vol.soft": "Soft",
    "vol.medium": "Medium",
    "vol.loud": "Loud",
    behavior: "Behavior",
    autostart: { windows: "Start with Windows", linux: "Start at login" },
    pauseWhenAway: "Pause when away",
    awayAfter: "Away after",
    quietFullscreen: "Quiet in fullscreen",
    appearance: "Appearance",
    darkMode: "Dark mode",
    language: "Language",
    showOnboarding: "Show intro again",
    // Info card
    infoWhy: "Why this helps",
    infoRecommended: "Recommended",
    infoHow: "How it works",
    activate: "Activate",
    // Version and updates
    versionLabel: "Version",
    checkUpdates: "Check for updates",
    updateChecking: "Checking for updates…",
    updateLatest: "You’re on the latest version",
    updateFailed: "Couldn’t update, please try again later",
    updateAvailable: "New version {v} available",
    updateNow: "Update",
    updateDownloading: "Downloading… {p}%",
    updateInstalling: "Installing…",
    // Onboarding tour
    tourNext: "Next",
    tourBack: "Back",
    tourSkip: "Skip",
    tourStart: "Let’s go",
    tourDone: "Get started",
    tourFlow1: "Pick",
    tourFlow2: "Your list",
    tourFlow3: "Start",
    tourFlow4: "Wempo",
    "tour.1.t": "Welcome to Wempo",
    "tour.2.t": "1. Pick what you want",
    "tour.3.t": "2. Your list",
    "tour.4.t": "3. Press WEMPO",
    "tour.5.t": "Today",
    "tour.6.t": "Do not disturb",
    "tour.7.t": "Your popup",
    "tour.8.t": "Quiet when it matters",
    "tour.9.t": "Progress",
    "tour.10.t": "All set!",
    "tour.1.d": "Wempo gives you small nudges through the day, so you work a little healthier. Here’s how:",
    "tour.2.d": "Click a card on the left, say Drink water, and it pops up in your list on the right. ⓘ tells you why it helps, and + Custom lets you make your own.",
    "tour.3.d": "Everything in your list shows up as a popup. Click the time to change how often; the border fills up until the next one. ✕ removes a row.",
    "tour.4.d": "Press WEMPO and your reminders start. One more click pauses everything.",
    "tour.5.d": "A one-time reminder at a set time, like lunch or a call. ↻ brings it back every day.",
    "tour.6.d": "On a call or presenting? Silence every popup for a while, from 30 minutes to 2 hours.",
    "tour.7.d": "Pick position, size, duration and sound, and see the result right away with Show preview.",
    "tour.8.d": "Away from your desk or watching something full screen? Wempo keeps quiet. You can also let it run during work hours only.",
    "tour.9.d": "See what you did today and this week.",
    "tour.10.d": "Wempo keeps running in the notification area at the bottom right; right-click it to pause or turn on Do not disturb. You can take this tour again under Settings with Show intro again.",
    // Work-hours schedule (day chips Monday first)
    scheduleSection: "Schedule",
    activeHoursLabel: "Only during work hours",
    schedFrom: "From",
    schedTo: "To",
    "day.mon": "Mon",
    "day.tue": "Tue",
    "day.wed": "Wed",
    "day.thu": "Thu",
    "day.fri": "Fri",
    "day.sat": "Sat",
    "day.sun": "Sun",
    // Progress view
    progress: "Progress",
    // Names of controls for screen readers
    navHome: "Home",
    close: "Close",
    addOwnReminder: "Custom: add a reminder of your own",
    addTodayItem: "Custom: add an item for today",
    dndFor: "Do not disturb for",
    dndTurnOff: "Turn off do not disturb",
    hourPart: "hour",
    minutePart: "minute",
    back: "Back",
    today: "Today",
    yesterday: "Yesterday",
    pastWeek: "Past week",
    done: "done",
    // Active list and Today list
    activeReminders: "Active reminders",
    clickStickerStart: "Click a sticker on the left to start.",
    snoozed: "Snoozed",
    todayWhatLabel: "What do you need to remember?",
    todayWhatPh: "e.g. Call the dentist",
    todayWhenLabel: "What time?",
    everyDayLabel: "every day",
    everyDayClickOnce: "Every day — click for one-time",
    repeatEveryDay: "Repeat every day",
    removeTitle: "Remove",
    addTitle: "Add",
    suggestion: "Suggestion",
    hideSuggestion: "Remove suggestion",
    everyDaySub: "Every day",
    oneTimeReminder: "One-time reminder",
    ownReminderDefault: "Your own reminder.",
    // Do-not-disturb card
    dnd: "Do not disturb",
    turnOff: "Turn off",
    dnd30: "30 min",
    dnd60: "1 hr",
    dnd120: "2 hr",
    dndLeft: "{m} min left",
    // Interval labels
    every: "Every",
    sec: "sec",
    min: "min",
    // Popup page
    popupSnooze: "snooze",
    popupSkipTitle: "Close (not done)",
    popupSkipOnceTitle: "No longer relevant",
    // Popup positions and sizes
    "pos.top-right": "Top right",
    "pos.top-left": "Top left",
    "pos.bottom-right": "Bottom right",
    "pos.bottom-left": "Bottom left",
    "size.small": "Small",
    "size.medium": "Medium",
    "size.large": "Large",
    // Today suggestions
    "preset.lunch": "Lunch",
    "preset.home": "Head home",
    // Reminder names
    "rem.water": "Drink water",
    "rem.ogen": "20-20-20 eyes",
    "rem.houding": "Posture",
    "rem.lopen": "Stand up",
    "rem.adem": "Breathe",
    "rem.knipperen": "Blink",
    "rem.polsen": "Wrists",
    "rem.nek": "Neck stretch",
    "rem.kaak": "Relax jaw",
    "rem.snacken": "Healthy snack",
    "rem.helderheid": "Brightness",
    // Reminder explanations for the info card
    "remdesc.water": "Take a few good sips of water.",
    "remdesc.ogen": "Look at something ~6 m away for 20 seconds.",
    "remdesc.houding": "Sit up straight and drop your shoulders.",
    "remdesc.lopen": "Stand up and walk a little.",
    "remdesc.adem": "Take three slow, deep breaths.",
    "remdesc.knipperen": "Blink ten times on purpose.",
    "remdesc.polsen": "Roll your wrists around a few times.",
    "remdesc.nek": "Slowly turn your head left and right.",
    "remdesc.kaak": "Relax your jaw and keep your teeth apart.",
    "remdesc.snacken": "Grab something healthy to eat.",
    "remdesc.helderheid": "Match your screen brightness to the light around you.",
    "remwhy.water": "Even a little dehydration makes you tired and less sharp. Small sips through the day beat one big bottle at the end.",
    "remwhy.ogen": "Looking at a screen up close keeps your eye muscles working nonstop. A glance into the distance lets them relax and helps against dry, tired eyes.",
    "remwhy.houding": "Slouching loads your neck, shoulders and lower back. A quick check keeps your body balanced before it starts to complain.",
    "remwhy.lopen": "Sitting still for long slows your circulation and makes you stiff. A few minutes on your feet gives your body and your head fresh energy.",
    "remwhy.adem": "When things get busy, your breathing gets quick and shallow. A few slow, deep breaths calm your nervous system and help you focus again.",
    "remwhy.knipperen": "At a screen you blink up to half as often. Blinking on purpose keeps your eyes moist and stops that gritty feeling.",
    "remwhy.polsen": "Typing and mousing hold your wrists in one position for hours. A quick roll gets the blood flowing and helps keep aches away.",
    "remwhy.nek": "Your head weighs about five kilos, and leaning forward makes your neck carry far more. Gentle movement lets the tension go.",
    "remwhy.kaak": "Stress and focus often make you clench your jaw without noticing. That can bring headaches and a stiff neck; letting go helps right away.",
    "remwhy.snacken": "A healthy snack keeps your energy steady and heads off the afternoon slump. And the biscuit tin stays shut a little longer.",
    "remwhy.helderheid": "A screen much brighter or darker than the room makes your eyes work harder. Matching it to the light helps against tired eyes and headaches.",
    "remhow.ogen": "Every 20 minutes — look away from your screen.|For 20 seconds — that is how long your eyes need to relax.|20 feet away (6 m) — out of the window or across the room.",
    // Day summary of the progress view
    dayblock: {
      details: "Details",
      timesOne: "once",
      timesOther: "{n} times",
      heads: {
        water: "You've had water {count} today.",
        ogen: "You gave your eyes a break {count} today.",
        houding: "You sat up straight {count} today.",
        lopen: "You've stood up {count} today.",
        adem: "You breathed mindfully {count} today.",
        knipperen: "You blinked on purpose {count} today.",
        polsen: "You gave your wrists a break {count} today.",
        nek: "You stretched your neck {count} today.",
        kaak: "You relaxed your jaw {count} today.",
        snacken: "You grabbed something healthy {count} today.",
        helderheid: "You adjusted your screen {count} today.",
        custom: "You did \"{title}\" {count} today.",
      },
      subs: {
        water: ["Your body runs smoother for it.", "Nicely done, keep sipping.", "A clear head, one sip at a time."],
        ogen: ["Your eyes say thanks.", "A look far away, then back at it.", "Fewer tired eyes tonight."],
        houding: ["Your back feels the difference.", "Tall and loose, nice.", "Your chair is proud of you."],
        lopen: ["Every step counts.", "Your legs enjoyed that.", "Out of the chair, nicely done."],
        adem: ["Calm is one breath away.", "In, out, and on you go.", "Your nerves noticed."],
        knipperen: ["Fresh eyes, clear view.", "Blinking is free, well done.", "No dry eyes today."],
        polsen: ["Your wrists type on smoothly.", "Small move, big difference.", "Your mouse can wait a moment."],
        nek: ["That tension is gone.", "Your neck carries it easier now.", "Left, right, nice and loose."],
        kaak: ["Loose jaw, calm head.", "Teeth apart, nice one.", "Your face deserves a break too."],
        snacken: ["Fuel for the afternoon.", "Your energy stays nice and steady.", "The biscuit tin lost this round."],
        helderheid: ["Your eyes work less hard now.", "Screen and light in balance.", "Small tweak, big difference."],
        custom: ["Your own goal, nicely kept.", "Your idea, your win.", "That's how habits are made."],
      },
      zeroEarly: [
        ["The day is still young.", "Your first popup is on its way."],
        ["The day is still young.", "Plenty of time for a good start."],
        ["The day is still young.", "Start Wempo and off we go."],
      ],
      zeroLate: [
        ["Quiet day.", "Tomorrow's another chance."],
        ["Quiet day.", "Rest counts too."],
        ["Quiet day.", "Maybe an extra sip of water tomorrow?"],
      ],
    },
    // Home view quotes, in order
    quotes: [
      "Work smart. Your back will thank you.",
      "Small breaks, big impact.",
      "Your body clocks in too.",
      "Working healthy isn't a luxury.",
    ],
  },
  es: {
    // Home view
    tagline: "Tu compañero de trabajo silencioso.",
    giveMeA: "give me a",
    tapTo: "tap to",
    wempo: "WEMPO",
    stop: "STOP",
    notActive: "Inactivo",
    active: "Wempo está activo",
    // Reminder pool and custom reminder form
    available: "Disponible",
    clickToActivate: "Haz clic para activar →",
    own: "Propio",
    customWhatLabel: "¿De qué quieres que te recordemos?",
    customWhatPh: "p. ej. Dejar el móvil",
    customHowOften: "¿Cada cuánto?",
    customExtraLabel: "Línea extra (opcional)",
    customExtraPh: "p. ej. Ponlo fuera de tu vista",
    customPreview: "Vista previa",
    cancel: "Cancelar",
    add: "Añadir",
    remove: "Eliminar",
    edit: "Editar",
    save: "Guardar",
    testPopup: "Ver ejemplo",
    // Settings panel
    settings: "Ajustes",
    secPopup: "Aviso",
    popupDuration: "Duración del aviso",
    popupPosition: "Posición del aviso",
    popupSize: "Tamaño del aviso",
    snoozeDuration: "Duración del aplazamiento",
    sound: "Sonido",
    volumeLabel: "Volumen",
    "vol.soft": "Bajo",
    "vol.medium": "Medio",
    "vol.loud": "Alto",
    behavior: "Comportamiento",
    autostart: { windows: "Iniciar con Windows", linux: "Iniciar al iniciar sesión" },
    pauseWhenAway: "Pausar al ausentarte",
    awayAfter: "Ausente tras",
    quietFullscreen: "Silencio en pantalla completa",
    appearance: "Apariencia",
    darkMode: "Modo oscuro",
    language: "Idioma",
    showOnboarding: "Ver la introducción otra vez",
    // Info card
    infoWhy: "Por qué ayuda",
    infoRecommended: "Recomendado",
    infoHow: "Cómo funciona",
    activate: "Activar",
    // Version and updates
    versionLabel: "Versión",
    checkUpdates: "Buscar actualizaciones",
    updateChecking: "Buscando actualizaciones…",
    updateLatest: "Tienes la última versión",
    updateFailed: "No se pudo actualizar, inténtalo más tarde",
    updateAvailable: "Nueva versión {v} disponible",
    updateNow: "Actualizar",
    updateDownloading: "Descargando… {p}%",
    updateInstalling: "Instalando…",
    // Onboarding tour
    tourNext: "Siguiente",
    tourBack: "Atrás",
    tourSkip: "Omitir",
    tourStart: "Vamos",
    tourDone: "Empezar",
    tourFlow1: "Elige",
    tourFlow2: "Tu lista",
    tourFlow3: "Inicia",
    tourFlow4: "Aviso",
    "tour.1.t": "Bienvenido a Wempo",
    "tour.2.t": "1. Elige lo que quieres",
    "tour.3.t": "2. Tu lista",
    "tour.4.t": "3. Pulsa WEMPO",
    "tour.5.t": "Hoy",
    "tour.6.t": "No molestar",
    "tour.7.t": "Tu aviso",
    "tour.8.t": "Silencio inteligente",
    "tour.9.t": "Progreso",
    "tour.10.t": "¡Listo!",
    "tour.1.d": "Wempo te da pequeños avisos a lo largo del día para que trabajes de forma más sana. Así funciona:",
    "tour.2.d": "Haz clic en una tarjeta a la izquierda, por ejemplo Beber agua, y aparecerá en tu lista de la derecha. ⓘ te cuenta por qué ayuda, y con + Propio creas uno tuyo.",
    "tour.3.d": "Todo lo de tu lista llega como aviso. Haz clic en la hora para cambiar cada cuánto; el borde se llena hasta el próximo aviso. ✕ quita la fila.",
    "tour.4.d": "Pulsa WEMPO y empiezan los recordatorios. Otro clic y todo se pausa.",
    "tour.5.d": "Un recordatorio único a una hora fija, como la comida o una llamada. Con ↻ se repite cada día.",
    "tour.6.d": "¿En una llamada o presentando? Silencia todos los avisos un rato, de 30 minutos a 2 horas.",
    "tour.7.d": "Elige posición, tamaño, duración y sonido, y míralo al momento con Ver ejemplo.",
    "tour.8.d": "¿Te has ido un momento o ves algo a pantalla completa? Wempo se calla. También puedes dejarlo activo solo en horario laboral.",
    "tour.9.d": "Mira lo que hiciste hoy y esta semana.",
    "tour.10.d": "Wempo sigue en marcha en el área de notificaciones, abajo a la derecha; con clic derecho lo pausas o activas No molestar. Puedes volver a ver esta guía en Ajustes con Ver la introducción otra vez.",
    // Work-hours schedule (day chips Monday first)
    scheduleSection: "Horario",
    activeHoursLabel: "Solo en horario laboral",
    schedFrom: "Desde",
    schedTo: "Hasta",
    "day.mon": "Lun",
    "day.tue": "Mar",
    "day.wed": "Mié",
    "day.thu": "Jue",
    "day.fri": "Vie",
    "day.sat": "Sáb",
    "day.sun": "Dom",
    // Progress view
    progress: "Progreso",
    // Names of controls for screen readers
    navHome: "Inicio",
    close: "Cerrar",
    addOwnReminder: "Propio: añadir un recordatorio propio",
    addTodayItem: "Propio: añadir algo para hoy",
    dndFor: "No molestar durante",
    dndTurnOff: "Desactivar No molestar",
    hourPart: "hora",
    minutePart: "minuto",
    back: "Atrás",
    today: "Hoy",
    yesterday: "Ayer",
    pastWeek: "Semana pasada",
    done: "hecho",
    // Active list and Today list
    activeReminders: "Recordatorios activos",
    clickStickerStart: "Haz clic en una pegatina a la izquierda para empezar.",
    snoozed: "Pospuesto",
    todayWhatLabel: "¿Qué tienes que recordar?",
    todayWhatPh: "p. ej. Llamar al dentista",
    todayWhenLabel: "¿A qué hora?",
    everyDayLabel: "cada día",
    everyDayClickOnce: "Cada día — clic para una vez",
    repeatEveryDay: "Repetir cada día",
    removeTitle: "Quitar",
    addTitle: "Añadir",
    suggestion: "Sugerencia",
    hideSuggestion: "Quitar sugerencia",
    everyDaySub: "Cada día",
    oneTimeReminder: "Recordatorio único",
    ownReminderDefault: "Tu propio recordatorio.",
    // Do-not-disturb card
    dnd: "No molestar",
    turnOff: "Apagar",
    dnd30: "30 min",
    dnd60: "1 h",
    dnd120: "2 h",
    dndLeft: "{m} min restantes",
    // Interval labels
    every: "Cada",
    sec: "seg",
    min: "min",
    // Popup page
    popupSnooze: "posponer",
    popupSkipTitle: "Cerrar (no hecho)",
    popupSkipOnceTitle: "Ya no relevante",
    // Popup positions and sizes
    "pos.top-right": "Arriba derecha",
    "pos.top-left": "Arriba izquierda",
    "pos.bottom-right": "Abajo derecha",
    "pos.bottom-left": "Abajo izquierda",
    "size.small": "Pequeño",
    "size.medium": "Mediano",
    "size.large": "Grande",
    // Today suggestions
    "preset.lunch": "Comida",
    "preset.home": "A casa",
    // Reminder names
    "rem.water": "Beber agua",
    "rem.ogen": "Ojos 20-20-20",
    "rem.houding": "Postura",
    "rem.lopen": "Levántate",
    "rem.adem": "Respira",
    "rem.knipperen": "Parpadea",
    "rem.polsen": "Muñecas",
    "rem.nek": "Estira el cuello",
    "rem.kaak": "Relaja la mandíbula",
    "rem.snacken": "Snack sano",
    "rem.helderheid": "Brillo",
    // Reminder explanations for the info card
    "remdesc.water": "Bebe unos buenos sorbos de agua.",
    "remdesc.ogen": "Mira algo a ~6 m durante 20 segundos.",
    "remdesc.houding": "Siéntate recto y baja los hombros.",
    "remdesc.lopen": "Levántate y camina un poco.",
    "remdesc.adem": "Haz tres respiraciones lentas y profundas.",
    "remdesc.knipperen": "Parpadea diez veces a propósito.",
    "remdesc.polsen": "Gira las muñecas unas cuantas veces.",
    "remdesc.nek": "Gira la cabeza despacio a izquierda y derecha.",
    "remdesc.kaak": "Relaja la mandíbula y separa los dientes.",
    "remdesc.snacken": "Toma algo sano para comer.",
    "remdesc.helderheid": "Ajusta el brillo de la pantalla a la luz del entorno.",
    "remwhy.water": "Incluso un poco de deshidratación te cansa y te quita concentración. Sorbos pequeños durante el día funcionan mejor que una botella entera al final.",
    "remwhy.ogen": "Mirar una pantalla de cerca mantiene tus músculos oculares en tensión. Mirar a lo lejos un momento los relaja y ayuda contra los ojos secos y cansados.",
    "remwhy.houding": "Encorvarte carga el cuello, los hombros y la zona lumbar. Un repaso rápido mantiene tu cuerpo en equilibrio antes de que empiece a quejarse.",
    "remwhy.lopen": "Estar sentado mucho rato frena la circulación y te deja rígido. Unos minutos de movimiento dan energía nueva a tu cuerpo y a tu cabeza.",
    "remwhy.adem": "Con prisas sueles respirar rápido y poco profundo. Unas respiraciones lentas y profundas calman tu sistema nervioso y te ayudan a concentrarte.",
    "remwhy.knipperen": "Frente a una pantalla parpadeas hasta la mitad de veces. Parpadear a propósito mantiene tus ojos húmedos y evita el escozor.",
    "remwhy.polsen": "Teclear y usar el ratón mantienen tus muñecas en la misma postura durante horas. Girarlas un poco mejora la circulación y ayuda a evitar molestias.",
    "remwhy.nek": "Tu cabeza pesa unos cinco kilos, y al inclinarte hacia delante el cuello carga mucho más. Moverla con calma suelta la tensión.",
    "remwhy.kaak": "Con estrés o concentración sueles apretar la mandíbula sin darte cuenta. Eso puede dar dolor de cabeza y cuello rígido; soltarla ayuda al instante.",
    "remwhy.snacken": "Un tentempié sano mantiene tu energía estable y evita el bajón de la tarde. Y la bollería se queda en la estantería un rato más.",
    "remwhy.helderheid": "Una pantalla mucho más brillante u oscura que tu entorno hace trabajar más a tus ojos. Ajustarla a la luz evita la fatiga visual y el dolor de cabeza.",
    "remhow.ogen": "Cada 20 minutos — aparta la vista de la pantalla.|Durante 20 segundos — es lo que tus ojos necesitan para relajarse.|A 6 metros — por la ventana o al otro lado de la habitación.",
    // Day summary of the progress view
    dayblock: {
      details: "Detalles",
      timesOne: "1 vez",
      timesOther: "{n} veces",
      heads: {
        water: "Hoy ya bebiste agua {count}.",
        ogen: "Hoy ya descansaste la vista {count}.",
        houding: "Hoy ya te sentaste recto {count}.",
        lopen: "Hoy ya te levantaste {count}.",
        adem: "Hoy ya respiraste con calma {count}.",
        knipperen: "Hoy ya parpadeaste a propósito {count}.",
        polsen: "Hoy ya diste un descanso a tus muñecas {count}.",
        nek: "Hoy ya estiraste el cuello {count}.",
        kaak: "Hoy ya relajaste la mandíbula {count}.",
        snacken: "Hoy ya comiste algo sano {count}.",
        helderheid: "Hoy ya ajustaste la pantalla {count}.",
        custom: "Hoy ya hiciste \"{title}\" {count}.",
      },
      subs: {
        water: ["Tu cuerpo te lo agradece.", "Bien hecho, sigue así.", "Cabeza despejada, sorbo a sorbo."],
        ogen: ["Tus ojos te dan las gracias.", "Mirar lejos y a seguir.", "Menos ojos cansados esta noche."],
        houding: ["Tu espalda nota la diferencia.", "Recto y relajado, genial.", "Tu silla está orgullosa de ti."],
        lopen: ["Cada paso cuenta.", "Tus piernas lo agradecen.", "Fuera de la silla, bien hecho."],
        adem: ["La calma está a un respiro.", "Inspira, espira y adelante.", "Tus nervios lo han notado."],
        knipperen: ["Ojos frescos, vista clara.", "Parpadear es gratis, bien hecho.", "Hoy nada de ojos secos."],
        polsen: ["Tus muñecas siguen tecleando a gusto.", "Gesto pequeño, gran diferencia.", "El ratón puede esperar un momento."],
        nek: ["Esa tensión se ha ido.", "Tu cuello lo lleva mejor ahora.", "Izquierda, derecha y bien suelto."],
        kaak: ["Mandíbula suelta, cabeza tranquila.", "Dientes separados, muy bien.", "Tu cara también merece un descanso."],
        snacken: ["Combustible para la tarde.", "Tu energía se mantiene estable.", "La bollería pierde esta ronda."],
        helderheid: ["Tus ojos trabajan menos ahora.", "Pantalla y luz en equilibrio.", "Pequeño ajuste, gran diferencia."],
        custom: ["Tu propio objetivo, bien cumplido.", "Idea tuya, logro tuyo.", "Así se crean los hábitos."],
      },
      zeroEarly: [
        ["El día acaba de empezar.", "Tu primer aviso llegará solo."],
        ["El día acaba de empezar.", "Hay tiempo de sobra para empezar bien."],
        ["El día acaba de empezar.", "Inicia Wempo y en marcha."],
      ],
      zeroLate: [
        ["Día tranquilo.", "Mañana, otra oportunidad."],
        ["Día tranquilo.", "Descansar también cuenta."],
        ["Día tranquilo.", "¿Quizá mañana un sorbo de agua más?"],
      ],
    },
    // Home view quotes, in order
    quotes: [
      "Trabaja con cabeza. Tu espalda lo agradecerá.",
      "Pausas pequeñas, gran impacto.",
      "Tu cuerpo también ficha.",
      "Trabajar sano no es un lujo.",
    ],
  },
};

// Helpers carry an i18n prefix: this file shares one global scope with each page's own script.
var I18N_STORAGE_KEY = "wempo_lang";

function i18nIsKnownLang(code) {
  return code === "nl" || code === "en" || code === "es";
}

// Storage can be unavailable (private mode, an opaque origin); the texts must still work then.
function i18nReadStoredLang() {
  try {
    return window.localStorage.getItem(I18N_STORAGE_KEY);
  } catch (e) {
    return null;
  }
}

function i18nWriteStoredLang(code) {
  try {
    window.localStorage.setItem(I18N_STORAGE_KEY, code);
  } catch (e) {
    // The language still changes for this page.
  }
}

var currentLang = (function () {
  var stored = i18nReadStoredLang();
  return i18nIsKnownLang(stored) ? stored : "nl";
})();

function getLang() {
  return currentLang;
}

function setLang(code) {
  if (!i18nIsKnownLang(code)) return;
  currentLang = code;
  i18nWriteStoredLang(code);
}

function i18nHasEntry(table, key) {
  return !!table && Object.prototype.hasOwnProperty.call(table, key);
}

// "linux" when the bridge says so; any other system reads the Windows texts.
function i18nPlatform() {
  var bridge = window.__WEMPO__;
  return bridge && bridge.platform === "linux" ? "linux" : "windows";
}

function i18nText(entry) {
  return typeof entry === "string" ? entry : entry[i18nPlatform()];
}

// Current language, then Dutch, then the key itself (callers test for the key to mean "no text").
function t(key) {
  var own = TRANSLATIONS[currentLang];
  if (i18nHasEntry(own, key)) return i18nText(own[key]);
  if (i18nHasEntry(TRANSLATIONS.nl, key)) return i18nText(TRANSLATIONS.nl[key]);
  return key;
}

function i18nStructured(name) {
  var own = TRANSLATIONS[currentLang];
  return i18nHasEntry(own, name) ? own[name] : TRANSLATIONS.nl[name];
}

function quotes() {
  return i18nStructured("quotes");
}

function dayblockTexts() {
  return i18nStructured("dayblock");
}

function timesLabel(count) {
  var texts = dayblockTexts();
  if (count === 1) return texts.timesOne;
  return texts.timesOther.replace("{n}", function () {
    return String(count);
  });
}

function applyStatic() {
  document.querySelectorAll("[data-i18n]").forEach(function (el) {
    el.textContent = t(el.getAttribute("data-i18n"));
  });
  document.querySelectorAll("[data-i18n-ph]").forEach(function (el) {
    el.setAttribute("placeholder", t(el.getAttribute("data-i18n-ph")));
  });
  document.querySelectorAll("[data-i18n-title]").forEach(function (el) {
    el.title = t(el.getAttribute("data-i18n-title"));
  });
  // The names of controls that show only an icon, as a screen reader says them.
  document.querySelectorAll("[data-i18n-label]").forEach(function (el) {
    el.setAttribute("aria-label", t(el.getAttribute("data-i18n-label")));
  });
}
