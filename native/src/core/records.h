#pragma once
// The two persisted records: settings (settings.json) and day statistics
// (tracking.json). Their JSON form lives in settings_format / tracking_format.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wempo {

struct SavedCustomReminder {
    std::string key;
    std::string title;
    std::string subtitle;
    std::uint64_t interval = 0;
    bool enabled = false;

    bool operator==(const SavedCustomReminder&) const = default;
};

// Field order is the file's key order and the order of the array form.
struct SavedData {
    std::map<std::string, bool> reminder_enabled;
    std::map<std::string, std::uint64_t> reminder_intervals;
    std::vector<SavedCustomReminder> custom_reminders;
    std::uint64_t popup_duration = 0;
    std::string popup_position;
    std::string popup_size;
    bool dark_mode = false;
    bool sound_enabled = false;
    std::uint64_t snooze_duration = 0;
    bool idle_pause = false;
    std::uint64_t idle_minutes = 0;
    bool fullscreen_pause = false;
    std::string language;
    // None when the file has no volume; 0 is a volume of its own (silent).
    std::optional<double> sound_volume;
    bool schedule_enabled = false;
    std::string schedule_start;
    std::string schedule_end;
    std::vector<bool> schedule_days;

    bool operator==(const SavedData&) const = default;
};

using Counts = std::map<std::string, std::uint32_t>;

struct DayStats {
    Counts done;
    Counts snoozed;
    Counts skipped;

    bool operator==(const DayStats&) const = default;
};

struct TrackingData {
    std::string today;
    std::map<std::string, DayStats> days;

    bool operator==(const TrackingData&) const = default;
};

}  // namespace wempo
