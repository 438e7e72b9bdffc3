/*
 * Makes the file with an exclusive create, so an existing name or link is never opened. On Linux
 * mkostemps picks the name and the name is removed at once, leaving only the descriptor; on
 * Windows a loop draws names itself and keeps the path. close() may run any number of times: the
 * descriptor is given back once and then reads -1.
 */
#include "updater/download_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>

#include <random>
#else
#include <stdlib.h>
#include <unistd.h>
#endif

namespace wempo::updater {
namespace {

constexpr const char* kPrefix = ".wempo-download-";

std::string cannot_make(const std::filesystem::path& folder, int error) {
    return "cannot write a file in " + folder.string() + ": " + std::strerror(error);
}

}  // namespace

std::unique_ptr<DownloadFile> DownloadFile::create(const std::filesystem::path& folder,
                                                   const std::string& suffix, std::string& error) {
#ifdef _WIN32
    // Six random letters, as mkstemps makes them; a name that exists is never opened.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    // sizeof counts the closing null, so the highest index is sizeof - 2: 63 - 2 = 61, the last of
    // the 62 letters.
    std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kLetters)) - 2);
    int last = EEXIST;
    // Only a name already taken is tried again; any other error ends the loop at once, and after
    // 100 taken names the error text is that of EEXIST.
    for (int tries = 0; tries < 100 && last == EEXIST; ++tries) {
        std::string name = kPrefix;
        for (int j = 0; j < 6; ++j) name.push_back(kLetters[pick(random)]);
        const std::filesystem::path path = folder / (name + suffix);
        const int fd = _wopen(path.c_str(), _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                              _S_IREAD | _S_IWRITE);
        if (fd >= 0) return std::unique_ptr<DownloadFile>(new DownloadFile(fd, path));
        last = errno;
    }
    error = cannot_make(folder, last);
    return nullptr;
#else
    std::string name = (folder / (std::string(kPrefix) + "XXXXXX" + suffix)).string();
    // O_EXCL underneath: a link or a file already there is never opened.
    const int fd = mkostemps(name.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        error = cannot_make(folder, errno);
        return nullptr;
    }
    // Nameless from here on.
    unlink(name.c_str());
    // The path stays empty because the name was removed above.
    return std::unique_ptr<DownloadFile>(new DownloadFile(fd, {}));
#endif
}

DownloadFile::~DownloadFile() { close(); }

void DownloadFile::close() {
    // A second call, including the one from the destructor, finds -1 and does nothing.
    if (fd_ < 0) return;
#ifdef _WIN32
    _close(fd_);
#else
    ::close(fd_);
#endif
    fd_ = -1;
}

}  // namespace wempo::updater
