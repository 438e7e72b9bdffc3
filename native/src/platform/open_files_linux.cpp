#include <sys/stat.h>

#include <string>
#include <system_error>

#include "platform/platform.h"

namespace wempo::platform {

std::optional<std::vector<OpenFile>> files_open_in(const std::filesystem::path& folder) {
    std::error_code ec;
    // The links in /proc name the files with every symbolic link resolved.
    const std::filesystem::path real = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return std::nullopt;
    const std::string prefix = (real / "").string();
    std::filesystem::directory_iterator fds("/proc/self/fd", ec);
    if (ec) return std::nullopt;
    std::vector<OpenFile> open;
    for (const auto& fd : fds) {
        std::error_code link_ec;
        // A descriptor closed since the listing started has no link any more.
        const std::string target = std::filesystem::read_symlink(fd.path(), link_ec).string();
        if (link_ec || target.rfind(prefix, 0) != 0) continue;
        OpenFile file{target, 0, 0};
        // Asked of the open file itself, which may have no name any more.
        struct stat st {};
        if (::stat(fd.path().c_str(), &st) == 0) {
            file.size = static_cast<std::uintmax_t>(st.st_size);
            file.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        }
        open.push_back(std::move(file));
    }
    return open;
}

std::optional<bool> holds_files_open_in(const std::filesystem::path& folder) {
    const std::optional<std::vector<OpenFile>> open = files_open_in(folder);
    if (!open) return std::nullopt;
    return !open->empty();
}

}  // namespace wempo::platform
