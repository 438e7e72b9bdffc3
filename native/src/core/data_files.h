#pragma once
// Reading and writing the two data files. Every write goes through a
// temporary twin that is flushed to disk and renamed over the target; no
// failure is reported.
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/records.h"
#include "core/state.h"

namespace wempo {

void write_json_atomic(const std::filesystem::path& target, std::string_view contents);

// The whole file as text when it can be read and is valid UTF-8.
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

std::optional<SavedData> load_settings(const std::filesystem::path& path);

// No caller may hold a settings cell's lock (see the lock order in state.h).
void save_settings(TivoloState& state);

// Callers release `tracking` first. Safe to call from several threads at once:
// the newest record always lands last.
void save_tracking(const Cell<TrackingData>& tracking, const Cell<std::filesystem::path>& tracking_path);

}  // namespace wempo
