#include "platform/platform.h"

namespace wempo::platform {

// Windows has no cheap way to list a process's own open files.
std::optional<bool> holds_files_open_in(const std::filesystem::path&) { return std::nullopt; }
std::optional<std::vector<OpenFile>> files_open_in(const std::filesystem::path&) { return std::nullopt; }

}  // namespace wempo::platform
