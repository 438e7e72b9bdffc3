#pragma once
// Unpacking a verified update archive (a .tar.gz) into a fresh, empty folder,
// in the program with libarchive: no absolute names, no "..", nothing written
// through a symbolic link, no owners restored. Only plain files, folders and
// symbolic links that stay inside the folder are taken; a device, FIFO,
// socket or hard link refuses the whole archive. The unpack has a time limit.
#include <chrono>
#include <filesystem>
#include <string>

namespace wempo::updater {

struct UnpackResult {
    bool ok = false;
    std::string error;
};

// `into` must exist and be empty; on failure it may hold part of the archive
// (nothing outside it), for the caller to remove.
UnpackResult unpack_archive(const std::filesystem::path& archive, const std::filesystem::path& into,
                            std::chrono::steady_clock::duration limit);

}  // namespace wempo::updater
