#pragma once
// The part of start-up that needs no desktop shell: the data folder (and the
// move from the older folder), loading both files and building the state.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/clock.h"
#include "core/records.h"
#include "core/state.h"

namespace wempo {

// The four older Dutch corner names become the corner keys; anything else
// comes back unchanged.
std::string normalize_popup_position(const std::string& position);

struct DataPaths {
    std::filesystem::path data_folder;
    std::filesystem::path settings;
    std::filesystem::path tracking;
};

// Forms the data folder from the roaming folder ("." when none) and moves the
// older folder to it when only the older one exists.
DataPaths resolve_data_folder(const std::optional<std::filesystem::path>& roaming_folder);

// Start-up keeps at most this many days of statistics.
inline constexpr std::size_t kStartupDayLimit = 400;

// tracking.json as read at start-up: empty statistics when it is missing,
// unreadable, not UTF-8 or malformed; at most kStartupDayLimit days, dropped
// in the order the settings page's report of its day drops them
// (day_keys.h), with the clock's local day as today. A file that is there
// but cannot be used is set aside first (the clock names it), so the next
// save cannot replace it.
TrackingData load_startup_tracking(const std::filesystem::path& path, Clock& clock);

// settings.json as read at start-up, moved aside in the same way when it is
// there but cannot be used.
std::optional<SavedData> load_startup_settings(const std::filesystem::path& path, Clock& clock);

// Builds the table from the catalogue and applies the stored record, field by
// field, with the rules that keep a default for an empty or unusable value.
InitialSettings initial_settings(const std::optional<SavedData>& saved,
                                 const std::vector<CatalogueEntry>& catalogue);

// Creates every cell, loads tracking.json and settings.json and applies them.
std::shared_ptr<TivoloState> load_initial_state(const DataPaths& paths, Clock& clock);

}  // namespace wempo
