#include <string>
#include <system_error>

#include "platform/platform.h"

namespace wempo::platform {

std::filesystem::path running_executable() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    // A running program whose file was replaced (an update) reads as
    // "<path> (deleted)"; the entry must name the path, where the new file is.
    std::string text = exe.string();
    const std::string deleted = " (deleted)";
    if (text.size() > deleted.size() &&
        text.compare(text.size() - deleted.size(), deleted.size(), deleted) == 0)
        return text.substr(0, text.size() - deleted.size());
    return exe;
}

}  // namespace wempo::platform
