#include <string>
#include <system_error>

#include "platform/platform.h"

namespace wempo::platform {

std::optional<bool> holds_files_open_in(const std::filesystem::path& folder) {
    std::error_code ec;
    // The links in /proc name the files with every symbolic link resolved.
    const std::filesystem::path real = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return std::nullopt;
    const std::string prefix = (real / "").string();
    std::filesystem::directory_iterator fds("/proc/self/fd", ec);
    if (ec) return std::nullopt;
    for (const auto& fd : fds) {
        std::error_code link_ec;
        // A descriptor closed since the listing started has no link any more.
        const std::string target = std::filesystem::read_symlink(fd.path(), link_ec).string();
        if (!link_ec && target.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

}  // namespace wempo::platform
