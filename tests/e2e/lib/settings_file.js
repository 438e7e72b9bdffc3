'use strict';
// A settings.json for a test start: which built-in reminders run, the intervals that differ
// from an hour, and the file's other fields as the caller gives them.
const BUILT_IN = ['water', 'ogen', 'houding', 'lopen', 'adem', 'knipperen', 'polsen', 'nek', 'kaak', 'snacken',
  'helderheid'];

// The values a user who changed nothing has, with English texts.
const USUAL_FIELDS = {
  popup_duration: 5,
  popup_position: 'top-right',
  popup_size: 'medium',
  snooze_duration: 5,
  idle_minutes: 5,
  language: 'en',
  sound_volume: 0.5,
};

function settingsFile({ on = [], intervals = {}, fields = USUAL_FIELDS } = {}) {
  return JSON.stringify({
    reminder_enabled: Object.fromEntries(BUILT_IN.map((k) => [k, on.includes(k)])),
    reminder_intervals: Object.fromEntries(BUILT_IN.map((k) => [k, intervals[k] || 3600])),
    custom_reminders: [],
    ...fields,
  }, null, 2);
}

module.exports = { BUILT_IN, USUAL_FIELDS, settingsFile };
