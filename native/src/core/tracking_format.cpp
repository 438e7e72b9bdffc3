/*
 * Reads and writes tracking.json. The reader parses the text as strict JSON and hands each field
 * of a record to a callback by its index in the field list, so each callback's index order must
 * match kTrackingFields or kDayFields. The writers put out the same keys in the same order, with
 * every count written as an unsigned number.
 */
#include "core/tracking_format.h"

#include <array>

#include "core/json_strict.h"
#include "core/json_strict_fields.h"
#include "core/json_write.h"

namespace wempo {

namespace {

// Index 0 is "today" and index 1 is "days", as the reader's callback assumes; reordering these
// names would swap the fields.
constexpr std::array<std::string_view, 2> kTrackingFields = {"today", "days"};
constexpr std::array<std::string_view, 3> kDayFields = {"done", "snoozed", "skipped"};

const RecordShape kTrackingShape{"TrackingData", kTrackingFields, 2, 2};
const RecordShape kDayShape{"DayStats", kDayFields, 3, 3};

bool read_day_stats(const JsonValue& v, DayStats& out, std::string* error) {
    return read_record(
        v, kDayShape,
        [&](std::size_t index, const JsonValue& field, std::string* err) {
            // Index 0 selects done, 1 selects snoozed, and anything else selects skipped,
            // following kDayFields.
            Counts& counts = index == 0 ? out.done : index == 1 ? out.snoozed : out.skipped;
            // Each count must read as a u32.
            return read_map(field, counts, read_u32, err);
        },
        error);
}

void write_counts(JsonWriter& w, const Counts& counts) {
    w.begin_object();
    for (const auto& [key, n] : counts) {
        w.key(key);
        w.u64(n);
    }
    w.end_object();
}

void write_day_stats(JsonWriter& w, const DayStats& day) {
    w.begin_object();
    w.key("done");
    write_counts(w, day.done);
    w.key("snoozed");
    write_counts(w, day.snoozed);
    w.key("skipped");
    write_counts(w, day.skipped);
    w.end_object();
}

}  // namespace

// Empty when the text is not strict JSON or the record does not fit kTrackingShape; `error` is
// filled by those calls.
std::optional<TrackingData> read_tracking_data(std::string_view text, std::string* error) {
    auto tree = parse_strict_json(text, error);
    if (!tree) return std::nullopt;
    TrackingData data;
    auto read = [&](std::size_t index, const JsonValue& v, std::string* err) {
        if (index == 0) return read_string(v, data.today, err);
        return read_map(v, data.days, read_day_stats, err);
    };
    if (!read_record(*tree, kTrackingShape, read, error)) return std::nullopt;
    return data;
}

std::string write_tracking_data(const TrackingData& data, JsonForm form) {
    JsonWriter w(form);
    w.begin_object();
    w.key("today");
    w.string(data.today);
    w.key("days");
    w.begin_object();
    for (const auto& [day, stats] : data.days) {
        w.key(day);
        write_day_stats(w, stats);
    }
    w.end_object();
    w.end_object();
    return w.take();
}

}  // namespace wempo
