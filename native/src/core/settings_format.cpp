/*
 * Reads settings.json text strictly into SavedData and writes SavedData back out as JSON.
 * parse_strict_json builds a tree, and read_record checks it against a shape of field names.
 * read_record then passes each field's position to a switch that fills the matching member. The
 * writer emits the same keys in the same order through a JsonWriter in the requested form, so the
 * reader's indices, the name arrays and the writer must change together.
 */
#include "core/settings_format.h"

#include <array>

#include "core/json_strict.h"
#include "core/json_strict_fields.h"
#include "core/json_write.h"

namespace wempo {

namespace {

// Each position here is the index read_saved_field switches on and matches SavedData's member
// order: 13 is sound_volume, and 17, the default case, is schedule_days.
constexpr std::array<std::string_view, 18> kSavedDataFields = {
    "reminder_enabled", "reminder_intervals", "custom_reminders", "popup_duration",  "popup_position",
    "popup_size",       "dark_mode",          "sound_enabled",    "snooze_duration", "idle_pause",
    "idle_minutes",     "fullscreen_pause",   "language",         "sound_volume",    "schedule_enabled",
    "schedule_start",   "schedule_end",       "schedule_days"};

// Positions 0 to 3 are matched by case in read_saved_custom_reminder, and position 4, "enabled",
// falls to its default case.
constexpr std::array<std::string_view, 5> kCustomFields = {"key", "title", "subtitle", "interval", "enabled"};

const RecordShape kSavedDataShape{"SavedData", kSavedDataFields, 5, 5};
const RecordShape kCustomShape{"SavedCustomReminder", kCustomFields, 5, 5};

// Fills `out` field by field as read_record reports them; on failure `out` may be partly filled,
// so the caller discards it.
bool read_saved_custom_reminder(const JsonValue& v, SavedCustomReminder& out, std::string* error) {
    return read_record(
        v, kCustomShape,
        [&](std::size_t index, const JsonValue& field, std::string* err) {
            switch (index) {
                case 0:
                    return read_string(field, out.key, err);
                case 1:
                    return read_string(field, out.title, err);
                case 2:
                    return read_string(field, out.subtitle, err);
                case 3:
                    return read_u64(field, out.interval, err);
                default:
                    return read_bool(field, out.enabled, err);
            }
        },
        error);
}

// Rejects anything but an array with the sequence message. `out` is cleared first so a reread
// never appends to old entries. The first bad item stops the read, and its error is passed on.
bool read_custom_reminder_list(const JsonValue& v, std::vector<SavedCustomReminder>& out,
                               std::string* error) {
    if (v.kind != JsonValue::Kind::Array) {
        if (error) *error = "invalid type: " + describe_json(v) + ", expected a sequence";
        return false;
    }
    out.clear();
    for (const auto& item : v.items) {
        SavedCustomReminder r;
        if (!read_saved_custom_reminder(item, r, error)) return false;
        out.push_back(std::move(r));
    }
    return true;
}

// Same rules as the reminder list. Length is not checked here, so a list of 3 or 9 days reads fine
// and is filtered later by initial_settings.
bool read_bool_list(const JsonValue& v, std::vector<bool>& out, std::string* error) {
    if (v.kind != JsonValue::Kind::Array) {
        if (error) *error = "invalid type: " + describe_json(v) + ", expected a sequence";
        return false;
    }
    out.clear();
    for (const auto& item : v.items) {
        bool b = false;
        if (!read_bool(item, b, error)) return false;
        out.push_back(b);
    }
    return true;
}

// Every index past 16 reads schedule_days, so each case number must stay in step with
// kSavedDataFields.
bool read_saved_field(SavedData& d, std::size_t index, const JsonValue& v, std::string* error) {
    switch (index) {
        case 0:
            return read_map(v, d.reminder_enabled, read_bool, error);
        case 1:
            return read_map(v, d.reminder_intervals, read_u64, error);
        case 2:
            return read_custom_reminder_list(v, d.custom_reminders, error);
        case 3:
            return read_u64(v, d.popup_duration, error);
        case 4:
            return read_string(v, d.popup_position, error);
        case 5:
            return read_string(v, d.popup_size, error);
        case 6:
            return read_bool(v, d.dark_mode, error);
        case 7:
            return read_bool(v, d.sound_enabled, error);
        case 8:
            return read_u64(v, d.snooze_duration, error);
        case 9:
            return read_bool(v, d.idle_pause, error);
        case 10:
            return read_u64(v, d.idle_minutes, error);
        case 11:
            return read_bool(v, d.fullscreen_pause, error);
        case 12:
            return read_string(v, d.language, error);
        // The optional is only set when this case runs, so a record whose volume never reaches the
        // reader keeps sound_volume empty, which start-up treats differently from a stored 0.
        case 13: {
            double volume = 0.0;
            if (!read_f64(v, volume, error)) return false;
            d.sound_volume = volume;
            return true;
        }
        case 14:
            return read_bool(v, d.schedule_enabled, error);
        case 15:
            return read_string(v, d.schedule_start, error);
        case 16:
            return read_string(v, d.schedule_end, error);
        default:
            return read_bool_list(v, d.schedule_days, error);
    }
}

// Key order matches kCustomFields, so a written reminder reads back through the same indices.
void write_saved_custom_reminder(JsonWriter& w, const SavedCustomReminder& r) {
    w.begin_object();
    w.key("key");
    w.string(r.key);
    w.key("title");
    w.string(r.title);
    w.key("subtitle");
    w.string(r.subtitle);
    w.key("interval");
    w.u64(r.interval);
    w.key("enabled");
    w.boolean(r.enabled);
    w.end_object();
}

}  // namespace

// `data` starts default-constructed and each field overwrites it. A parse failure or any field
// failure returns none, with `error` already set by the failing step.
std::optional<SavedData> read_saved_data(std::string_view text, std::string* error) {
    auto tree = parse_strict_json(text, error);
    if (!tree) return std::nullopt;
    SavedData data;
    auto read = [&](std::size_t index, const JsonValue& v, std::string* err) {
        return read_saved_field(data, index, v, err);
    };
    if (!read_record(*tree, kSavedDataShape, read, error)) return std::nullopt;
    return data;
}

// std::map iterates in key order, so both maps come out sorted by key and the same SavedData
// always gives the same bytes for a given form.
std::string write_saved_data(const SavedData& d, JsonForm form) {
    JsonWriter w(form);
    w.begin_object();
    w.key("reminder_enabled");
    w.begin_object();
    for (const auto& [key, on] : d.reminder_enabled) {
        w.key(key);
        w.boolean(on);
    }
    w.end_object();
    w.key("reminder_intervals");
    w.begin_object();
    for (const auto& [key, secs] : d.reminder_intervals) {
        w.key(key);
        w.u64(secs);
    }
    w.end_object();
    w.key("custom_reminders");
    w.begin_array();
    for (const auto& r : d.custom_reminders) write_saved_custom_reminder(w, r);
    w.end_array();
    w.key("popup_duration");
    w.u64(d.popup_duration);
    w.key("popup_position");
    w.string(d.popup_position);
    w.key("popup_size");
    w.string(d.popup_size);
    w.key("dark_mode");
    w.boolean(d.dark_mode);
    w.key("sound_enabled");
    w.boolean(d.sound_enabled);
    w.key("snooze_duration");
    w.u64(d.snooze_duration);
    w.key("idle_pause");
    w.boolean(d.idle_pause);
    w.key("idle_minutes");
    w.u64(d.idle_minutes);
    w.key("fullscreen_pause");
    w.boolean(d.fullscreen_pause);
    w.key("language");
    w.string(d.language);
    w.key("sound_volume");
    w.f64(d.sound_volume.value_or(0.0));  // an absent volume reads as 0.0
    w.key("schedule_enabled");
    w.boolean(d.schedule_enabled);
    w.key("schedule_start");
    w.string(d.schedule_start);
    w.key("schedule_end");
    w.string(d.schedule_end);
    w.key("schedule_days");
    w.begin_array();
    // Days are written at whatever length they have; start-up only takes a list of exactly 7.
    for (bool day : d.schedule_days) w.boolean(day);
    w.end_array();
    w.end_object();
    return w.take();
}

}  // namespace wempo
