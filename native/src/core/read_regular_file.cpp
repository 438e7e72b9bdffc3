#include "core/read_regular_file.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace wempo {

#ifdef _WIN32

bool read_regular_file(const std::filesystem::path& path, std::uintmax_t limit, std::string& out) {
    out.clear();
    // A folder cannot be opened this way, so it fails here as no file.
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileType(h) == FILE_TYPE_DISK;
    LARGE_INTEGER size{};
    if (ok) ok = GetFileSizeEx(h, &size) != 0 && static_cast<std::uintmax_t>(size.QuadPart) <= limit;
    char buf[64 * 1024];
    while (ok) {
        DWORD got = 0;
        if (ReadFile(h, buf, sizeof buf, &got, nullptr) == 0) {
            ok = false;
        } else if (got == 0) {
            break;
        } else if (out.size() + got > limit) {
            ok = false;  // it grew while being read
        } else {
            out.append(buf, got);
        }
    }
    CloseHandle(h);
    return ok;
}

#else

bool read_regular_file(const std::filesystem::path& path, std::uintmax_t limit, std::string& out) {
    out.clear();
    // Without O_NONBLOCK, opening a FIFO waits for a writer, forever.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) <= limit;
    char buf[64 * 1024];
    while (ok) {
        ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ok = false;
        } else if (got == 0) {
            break;
        } else if (out.size() + static_cast<std::size_t>(got) > limit) {
            ok = false;  // it grew while being read, or its size was not its length
        } else {
            out.append(buf, static_cast<std::size_t>(got));
        }
    }
    ::close(fd);
    return ok;
}

#endif

}  // namespace wempo
