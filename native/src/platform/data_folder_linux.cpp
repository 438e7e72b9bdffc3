#include <cstdlib>

#include "platform/platform.h"

namespace wempo::platform {

namespace {
const char* env_value(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && v[0] != '\0' ? v : nullptr;
}
}  // namespace

std::optional<std::filesystem::path> roaming_app_data_folder() {
    // A relative XDG_CONFIG_HOME is invalid and ignored, as the base
    // directory rules require.
    if (const char* xdg = env_value("XDG_CONFIG_HOME")) {
        std::filesystem::path p(xdg);
        if (p.is_absolute()) return p;
    }
    if (const char* home = env_value("HOME")) return std::filesystem::path(home) / ".config";
    return std::nullopt;
}

}  // namespace wempo::platform
