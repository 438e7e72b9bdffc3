#pragma once
// The file an update is downloaded into, and then checked and unpacked from,
// always through the one descriptor it was made with: nothing reopens it by
// name, so nothing can put a link or another file in its place between the
// steps. On Linux it has no name at all once made (it lives as long as the
// descriptor, and a program that ends leaves nothing of it); on Windows the
// installer runs from it by its name, once it is closed.
#include <filesystem>
#include <memory>
#include <string>

namespace wempo::updater {

class DownloadFile {
public:
    // A new file in `folder` named .wempo-download-XXXXXX<suffix>, made only
    // when nothing has that name (no link is followed); none, with `error`
    // set, when it cannot be made.
    static std::unique_ptr<DownloadFile> create(const std::filesystem::path& folder,
                                                const std::string& suffix, std::string& error);
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    // Open for reading and writing until close(); -1 after it.
    int descriptor() const { return fd_; }
    // Its name, where it keeps one (Windows); empty on Linux.
    const std::filesystem::path& path() const { return path_; }
    void close();

private:
    DownloadFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace wempo::updater
