#include "core/set_aside.h"

#include <system_error>

#include "core/error_line.h"
#include "core/write_file_durably.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace wempo {

namespace fs = std::filesystem;

namespace {

// Moves without ever replacing what is at `to`: false with EEXIST there.
#ifdef _WIN32
std::error_code move_no_replace(const fs::path& from, const fs::path& to) {
    // Without MOVEFILE_REPLACE_EXISTING an existing target makes it fail.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0) return {};
    DWORD e = GetLastError();
    if (e == ERROR_ALREADY_EXISTS || e == ERROR_FILE_EXISTS)
        return std::make_error_code(std::errc::file_exists);
    return {static_cast<int>(e), std::system_category()};
}
#else
std::error_code move_no_replace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return {errno, std::generic_category()};
    // A file system without that rename: a second name, then drop the first.
    if (::link(from.c_str(), to.c_str()) != 0) return {errno, std::generic_category()};
    if (::unlink(from.c_str()) != 0) return {errno, std::generic_category()};
    return {};
}
#endif

}  // namespace

fs::path rejected_name(const fs::path& file, std::uint64_t unix_secs, int attempt) {
    std::string name = file.stem().string() + ".rejected-" + std::to_string(unix_secs);
    if (attempt > 1) name += "-" + std::to_string(attempt);
    name += file.extension().string();
    return file.parent_path() / name;
}

std::optional<fs::path> set_aside(const fs::path& file, std::uint64_t unix_secs, std::string& error) {
    constexpr int kAttempts = 1000;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const fs::path target = rejected_name(file, unix_secs, attempt);
        const std::error_code ec = move_no_replace(file, target);
        if (!ec) return target;
        if (ec != std::errc::file_exists) {
            error = ec.message();
            return std::nullopt;
        }
    }
    error = "every name for it is taken";
    return std::nullopt;
}

std::optional<fs::path> copy_aside(const fs::path& file, std::uint64_t unix_secs, std::string& error) {
    constexpr int kAttempts = 1000;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        const fs::path target = rejected_name(file, unix_secs, attempt);
        std::error_code ec;
        // Without an option to overwrite, a copy never replaces what is there
        // (the copy is made exclusively); it takes the original's mode.
        fs::copy_file(file, target, fs::copy_options::none, ec);
        if (ec == std::errc::file_exists) continue;
        if (ec) {
            error = ec.message();
            return std::nullopt;
        }
#ifndef _WIN32
        // The copy is all that is left of these bytes once the next save has
        // written through the link: on disk before that save can happen. As
        // after a save's rename, the copy is in place whether or not the
        // flush works.
        const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            flush_descriptor(fd);
            ::close(fd);
        }
        flush_folder(target.parent_path());
#endif
        return target;
    }
    error = "every name for it is taken";
    return std::nullopt;
}

void set_aside_if_present(const fs::path& file, std::uint64_t unix_secs, const char* fallback) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(file, ec))) return;  // missing, a folder, a FIFO, a device
    const std::string name = file.filename().string();
    std::string error;
    if (fs::is_symlink(fs::symlink_status(file, ec))) {
        // Moving the link would lose it, and with it where the user keeps the
        // file; the next save writes its defaults through it.
        if (auto copied = copy_aside(file, unix_secs, error)) {
            write_error_line(name + " could not be used and was copied to " + copied->string() +
                             "; the link stays, and the next save writes through it; " + fallback);
        } else {
            write_error_line(name + " could not be used and could not be copied aside (" + error + "); " +
                             fallback + ", and the next save replaces the file it links to");
        }
        return;
    }
    if (auto moved = set_aside(file, unix_secs, error)) {
        write_error_line(name + " could not be used and was moved to " + moved->string() + "; " + fallback);
    } else {
        write_error_line(name + " could not be used and could not be moved aside (" + error + "); " +
                         fallback + ", and the next save replaces it");
    }
}

}  // namespace wempo
