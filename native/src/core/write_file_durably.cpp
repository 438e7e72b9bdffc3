#include "core/write_file_durably.h"

#include <algorithm>
#include <cerrno>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>
#endif

namespace wempo {

namespace fs = std::filesystem;

namespace {

// The twin is named after the end of the links, whatever it ends in, and
// lies beside it: a rename never crosses a file system.
fs::path twin_of(const fs::path& end) {
    fs::path twin = end;
    twin += ".tmp";
    return twin;
}

}  // namespace

std::error_code write_all(int fd, std::string_view data) {
    const char* at = data.data();
    std::size_t left = data.size();
    while (left > 0) {
#ifdef _WIN32
        const int n = _write(fd, at, static_cast<unsigned>(std::min<std::size_t>(left, 1 << 30)));
#else
        const ssize_t n = ::write(fd, at, left);
#endif
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {errno, std::generic_category()};
        if (n == 0) return std::make_error_code(std::errc::no_space_on_device);
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

#ifdef _WIN32

namespace {

std::error_code last_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }

std::error_code follow_links(const fs::path& path, fs::path& end) {
    end = path;
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return {};
    // Opening follows the whole chain; the system then names the file it reached.
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    std::wstring name(32768, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    std::error_code error = n == 0 ? last_error() : std::error_code{};
    CloseHandle(h);
    if (error) return error;
    if (n >= name.size()) return std::make_error_code(std::errc::filename_too_long);
    name.resize(n);
    end = fs::path(name);
    return {};
}

std::error_code write_twin(const fs::path& twin, std::string_view contents, bool flush) {
    HANDLE h =
        CreateFileW(twin.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last_error();
    std::error_code error;
    const char* p = contents.data();
    std::size_t left = contents.size();
    while (!error && left > 0) {
        DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD written = 0;
        if (WriteFile(h, p, chunk, &written, nullptr) == 0)
            error = last_error();
        else if (written == 0)
            error = std::make_error_code(std::errc::io_error);
        p += written;
        left -= written;
    }
    if (!error && flush && FlushFileBuffers(h) == 0) error = last_error();
    if (CloseHandle(h) == 0 && !error) error = last_error();
    if (error) DeleteFileW(twin.c_str());
    return error;
}

}  // namespace

std::error_code write_file_durably(const fs::path& path, std::string_view contents, bool flush) {
    fs::path end;
    std::error_code error = follow_links(path, end);
    if (error) return error;
    const fs::path twin = twin_of(end);
    error = write_twin(twin, contents, flush);
    if (error) return error;
    DWORD flags = MOVEFILE_REPLACE_EXISTING;
    if (flush) flags |= MOVEFILE_WRITE_THROUGH;
    // When the twin cannot take the file's place, it keeps the whole new content.
    if (MoveFileExW(twin.c_str(), end.c_str(), flags) == 0) return last_error();
    return {};
}

std::error_code make_folders(const fs::path& folder, bool) {
    std::error_code error;
    if (!folder.empty()) fs::create_directories(folder, error);
    return error;
}

#else

namespace {

std::atomic<FlushCall> flush_call{nullptr};

int call_flush(int fd) {
    FlushCall call = flush_call.load();
    return call != nullptr ? call(fd) : ::fsync(fd);
}

std::error_code errno_code() { return {errno, std::generic_category()}; }

// What stands at the end of a data file's links when it is neither a regular
// file nor a folder (which has its own errno); the value is the node's file
// type (S_IFMT bits).
class NotARegularFile : public std::error_category {
public:
    const char* name() const noexcept override { return "not a regular file"; }
    std::string message(int type) const override {
        const mode_t kind = static_cast<mode_t>(type);
        const char* what = S_ISFIFO(kind) ? "a named pipe"
                           : S_ISCHR(kind) || S_ISBLK(kind) ? "a device"
                           : S_ISSOCK(kind) ? "a socket"
                                            : "a special file";
        return std::string("it leads to ") + what + ", not a regular file";
    }
};

const std::error_category& not_a_regular_file() {
    static const NotARegularFile category;
    return category;
}

// A save writes only over a regular file, or where nothing is yet. A device,
// a named pipe, a socket or a folder at the end is left alone, and nothing is
// written beside it either: a rename would put a regular file in its place
// (a link to /dev/null would take the machine's /dev/null with it). Both the
// end found by following the links and the system's own following of `path`
// are asked, since the system also follows links that name no path
// (/proc/self/fd/N to a pipe).
std::error_code refuse_other_than_a_file(const fs::path& path, const fs::path& end) {
    for (const fs::path* at : {&path, &end}) {
        struct stat st {};
        if (::stat(at->c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
        if (S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::is_a_directory);
        return {static_cast<int>(st.st_mode & S_IFMT), not_a_regular_file()};
    }
    return {};
}

std::error_code follow_links(const fs::path& path, fs::path& end) {
    // As many links as the system itself follows before it calls it a loop.
    constexpr int max_links = 40;
    end = path;
    for (int i = 0; i <= max_links; ++i) {
        struct stat st {};
        if (::lstat(end.c_str(), &st) != 0) {
            // Nothing there yet: a new file, or the missing end of a link.
            if (errno == ENOENT) return {};
            return errno_code();
        }
        if (!S_ISLNK(st.st_mode)) return {};
        std::error_code error;
        fs::path next = fs::read_symlink(end, error);
        if (error) return error;
        // A relative link names a path from the folder the link is in.
        end = next.is_absolute() ? next : end.parent_path() / next;
    }
    return std::make_error_code(std::errc::too_many_symbolic_link_levels);
}

// Writes the twin; `mode` is the mode of the file it replaces, or none for a
// new file.
std::error_code write_twin(const fs::path& twin, std::string_view contents, bool flush, const mode_t* mode) {
    // A fresh file each time: a twin left behind (with some other mode, or a
    // link put in its place) is never written through.
    if (::unlink(twin.c_str()) != 0 && errno != ENOENT) return errno_code();
    // Owner-only while the new content is written, when it replaces a file
    // whose mode may be narrower than the umask's; a new file is made as any
    // new file is, so the umask (or the folder's default access list) decides.
    const int fd =
        ::open(twin.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode != nullptr ? 0600 : 0666);
    if (fd < 0) return errno_code();
    std::error_code error = write_all(fd, contents);
    // The mode before the flush, so the flush carries it with the data.
    if (!error && mode != nullptr && ::fchmod(fd, *mode) != 0) error = errno_code();
    if (!error && flush && call_flush(fd) != 0) error = errno_code();
    if (::close(fd) != 0 && !error) error = errno_code();
    // A twin that did not get all of its content is of no use to anyone (on
    // a full disk it is often empty): it goes, and the space it took with it.
    if (error) ::unlink(twin.c_str());
    return error;
}

}  // namespace

void set_flush_call(FlushCall call) { flush_call.store(call); }

std::error_code flush_descriptor(int fd) { return call_flush(fd) != 0 ? errno_code() : std::error_code{}; }

std::error_code flush_folder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno_code();
    std::error_code error = flush_descriptor(fd);
    ::close(fd);
    return error;
}

std::error_code make_folders(const fs::path& folder, bool flush) {
    // The missing folders, from the deepest up.
    std::vector<fs::path> missing;
    fs::path at = folder.has_filename() ? folder : folder.parent_path();
    while (!at.empty()) {
        struct stat st {};
        if (::stat(at.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
            break;
        }
        if (errno != ENOENT) return errno_code();
        missing.push_back(at);
        const fs::path up = at.parent_path();
        if (up == at) break;
        at = up;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0777) != 0) {
            // Made by someone else meanwhile: theirs to flush.
            if (errno == EEXIST) continue;
            return errno_code();
        }
        // The new folder's entry lives in the folder above it.
        if (flush) flush_folder(it->parent_path());
    }
    return {};
}

std::error_code write_file_durably(const fs::path& path, std::string_view contents, bool flush) {
    fs::path end;
    std::error_code error = follow_links(path, end);
    if (!error) error = refuse_other_than_a_file(path, end);
    if (error) return error;
    // The mode of the file being replaced (at the end of the links), so a
    // file the user made private stays private.
    struct stat st {};
    mode_t mode = 0;
    const bool replacing = ::stat(end.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (replacing) mode = st.st_mode & 07777;
    const fs::path twin = twin_of(end);
    error = write_twin(twin, contents, flush, replacing ? &mode : nullptr);
    if (error) return error;
    // When the twin cannot take the file's place, it keeps the whole new content.
    if (std::rename(twin.c_str(), end.c_str()) != 0) return errno_code();
    // The rename itself lives in the folder; flush it so it survives power
    // loss. The new content is in place either way, so a failed flush of
    // the folder is not a failed save.
    if (flush) flush_folder(end.parent_path());
    return {};
}

#endif

}  // namespace wempo
