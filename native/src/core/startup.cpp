/*
 * Start-up without a shell. It picks the data folder and file paths, moving an older folder into
 * place when only it exists. It loads tracking.json and then settings.json, setting aside a file
 * that is present but unusable. It then overlays the stored settings on the catalogue defaults and
 * hands the result to make_state. Because make_state leaves the path and tracking cells empty,
 * load_initial_state fills them afterwards.
 */
#include "core/startup.h"

#include <system_error>

#include "core/data_files.h"
#include "core/day_keys.h"
#include "core/language.h"
#include "core/set_aside.h"
#include "core/tracking_format.h"

namespace wempo {

namespace fs = std::filesystem;

// For example, "Linksonder" becomes "bottom-left", while "bottom-left" and any unknown text pass
// through as they are.
std::string normalize_popup_position(const std::string& position) {
    if (position == "Rechtsboven") return "top-right";
    if (position == "Rechtsonder") return "bottom-right";
    if (position == "Linksboven") return "top-left";
    if (position == "Linksonder") return "bottom-left";
    return position;
}

namespace {
// An error while reading the status also counts as not readable, so a path whose status cannot be
// read is treated like a missing one.
bool metadata_readable(const fs::path& p) {
    std::error_code ec;
    fs::file_status st = fs::status(p, ec);
    return !ec && st.type() != fs::file_type::not_found;
}
}  // namespace

// With roaming folder "/r" this gives "/r/Wempo/settings.json" and "/r/Wempo/tracking.json". A
// failed rename is ignored, and the paths still name the Wempo folder.
DataPaths resolve_data_folder(const std::optional<fs::path>& roaming_folder) {
    const fs::path base = roaming_folder ? *roaming_folder : fs::path(".");
    DataPaths paths;
    paths.data_folder = base / "Wempo";
    const fs::path older = base / "Tivolo";
    if (!metadata_readable(paths.data_folder) && metadata_readable(older)) {
        std::error_code ignored;
        fs::rename(older, paths.data_folder, ignored);
    }
    paths.settings = paths.data_folder / "settings.json";
    paths.tracking = paths.data_folder / "tracking.json";
    return paths;
}

namespace {
// Integer division floors: 12345 ms gives 12 s. The value becomes part of the rejected file's
// name.
std::uint64_t unix_secs(Clock& clock) { return unix_millis(clock.unix_time_now()) / 1000; }
}  // namespace

// A file that could not be read as text and one that did not parse take the same path: set aside
// if present, then empty statistics.
TrackingData load_startup_tracking(const fs::path& path, Clock& clock) {
    auto text = read_utf8_file(path);
    std::optional<TrackingData> data = text ? read_tracking_data(*text) : std::nullopt;
    if (!data) {
        set_aside_if_present(path, unix_secs(clock), "starting with empty statistics");
        return {};
    }
    // The page reports the same day once it has loaded; the stored day stands
    // in for it when the system cannot tell the local day.
    std::string today = local_day_key(clock.unix_time_now());
    // An empty key means the clock could not give a local day, so the stored day is used instead.
    if (today.empty()) today = data->today;
    keep_days_up_to(*data, today, kStartupDayLimit);
    return std::move(*data);
}

// A missing file also gives none here; set_aside_if_present then returns quietly, since there is
// no regular file to move.
std::optional<SavedData> load_startup_settings(const fs::path& path, Clock& clock) {
    std::optional<SavedData> saved = load_settings(path);
    if (!saved) set_aside_if_present(path, unix_secs(clock), "starting from the default settings");
    return saved;
}

InitialSettings initial_settings(const std::optional<SavedData>& saved,
                                 const std::vector<CatalogueEntry>& catalogue) {
    InitialSettings out;
    out.reminders = reminder_table_from(catalogue);
    if (!saved) return out;
    const SavedData& d = *saved;

    // The maps reach only what the table holds now: the built-ins.
    for (const auto& [key, on] : d.reminder_enabled) {
        auto it = out.reminders.find(key);
        if (it != out.reminders.end()) it->second.enabled = on;
    }
    for (const auto& [key, secs] : d.reminder_intervals) {
        auto it = out.reminders.find(key);
        if (it != out.reminders.end()) it->second.interval_secs = secs;
    }
    // Customs come after both maps, so a custom key equal to a built-in replaces that entry whole,
    // and the map values applied to it above are lost.
    for (const auto& c : d.custom_reminders) {
        Reminder r;
        r.custom_title = c.title;
        r.custom_subtitle = c.subtitle;
        r.interval_secs = c.interval;
        r.enabled = c.enabled;
        out.reminders[c.key] = std::move(r);
    }

    out.popup_duration = d.popup_duration;
    out.popup_position = normalize_popup_position(d.popup_position);
    // Any other size, for example "huge" or "", becomes "medium".
    out.popup_size = (d.popup_size == "small" || d.popup_size == "large") ? d.popup_size : "medium";
    out.sound_enabled = d.sound_enabled;
    out.dark_mode = d.dark_mode;
    // 0 stands for unset here: a stored 0 gives 5, and a stored 7 stays 7.
    out.snooze_duration = d.snooze_duration == 0 ? 5 : d.snooze_duration;
    out.idle_pause = d.idle_pause;
    out.idle_minutes = d.idle_minutes == 0 ? 5 : d.idle_minutes;
    out.fullscreen_pause = d.fullscreen_pause;
    // "nl", "en" and "es" are taken as they are; any other code keeps Dutch.
    out.language = language_code(language_of(d.language));
    // A stored 0 is a silent card, as set_sound_volume stores it; only a file
    // without a volume, or with one no setter writes (below 0), keeps 0.5.
    if (d.sound_volume && *d.sound_volume >= 0.0)
        out.sound_volume = *d.sound_volume > 1.0 ? 1.0 : *d.sound_volume;

    out.schedule.enabled = d.schedule_enabled;
    // Empty times and day lists of any length but 7 leave whatever the schedule already holds.
    if (!d.schedule_start.empty()) out.schedule.start = d.schedule_start;
    if (!d.schedule_end.empty()) out.schedule.end = d.schedule_end;
    if (d.schedule_days.size() == 7) out.schedule.days = d.schedule_days;
    return out;
}

// Reading tracking first means its set-aside happens, and is reported, before the settings file's.
std::shared_ptr<TivoloState> load_initial_state(const DataPaths& paths, Clock& clock) {
    // tracking.json is read (and set aside when unusable) before settings.json.
    TrackingData tracking = load_startup_tracking(paths.tracking, clock);
    auto state =
        make_state(initial_settings(load_startup_settings(paths.settings, clock), builtin_catalogue()));
    state->settings_path->set(paths.settings);
    state->tracking->set(std::move(tracking));
    state->tracking_path->set(paths.tracking);
    return state;
}

}  // namespace wempo
