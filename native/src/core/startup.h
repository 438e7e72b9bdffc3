#pragma once
// The part of start-up that needs no desktop shell: the data folder (and the
// move from the older folder), loading both files and building the state.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "core/state.h"

namespace wempo {

std::string normalize_popup_position(const std::string& position);

struct DataPaths {
    std::filesystem::path data_folder;
    std::filesystem::path settings;
    std::filesystem::path tracking;
};

// Forms the data folder from the roaming folder ("." when none) and moves the
// older folder to it when only the older one exists.
DataPaths resolve_data_folder(const std::optional<std::filesystem::path>& roaming_folder);

// Creates every cell, loads tracking.json and settings.json and applies them.
std::shared_ptr<TivoloState> load_initial_state(const DataPaths& paths);

}  // namespace wempo
