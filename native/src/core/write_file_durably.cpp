#include "core/write_file_durably.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#endif

namespace wempo {

#ifdef _WIN32

namespace {
std::error_code last_error() { return {static_cast<int>(GetLastError()), std::system_category()}; }
}  // namespace

std::error_code write_file_fully(const std::filesystem::path& path, std::string_view contents, bool durable) {
    HANDLE h =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    if (!error && durable && FlushFileBuffers(h) == 0) error = last_error();
    if (CloseHandle(h) == 0 && !error) error = last_error();
    return error;
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                             bool durable) {
    DWORD flags = MOVEFILE_REPLACE_EXISTING;
    if (durable) flags |= MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(from.c_str(), to.c_str(), flags) == 0) return last_error();
    return {};
}

#else

namespace {

std::atomic<FlushCall> flush_call{nullptr};

int flush(int fd) {
    FlushCall call = flush_call.load();
    return call != nullptr ? call(fd) : ::fsync(fd);
}

std::error_code errno_code() { return {errno, std::generic_category()}; }

void sync_folder(const std::filesystem::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    flush(fd);
    ::close(fd);
}

}  // namespace

void set_flush_call(FlushCall call) { flush_call.store(call); }

std::error_code write_file_fully(const std::filesystem::path& path, std::string_view contents, bool durable) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return errno_code();
    std::error_code error;
    const char* p = contents.data();
    std::size_t left = contents.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0 ? errno_code() : std::make_error_code(std::errc::no_space_on_device);
            break;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (!error && durable && flush(fd) != 0) error = errno_code();
    if (::close(fd) != 0 && !error) error = errno_code();
    return error;
}

std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                             bool durable) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return errno_code();
    // The rename itself lives in the folder; flush it so it survives power
    // loss. The new content is in place either way, so a failed flush of
    // the folder is not a failed save.
    if (durable) sync_folder(to.parent_path());
    return {};
}

#endif

}  // namespace wempo
