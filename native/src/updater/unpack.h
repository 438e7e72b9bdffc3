#pragma once
// Unpacking a verified update archive (a .tar.gz) into a fresh, empty folder,
// in the program with libarchive: no absolute names, no "..", nothing written
// through a symbolic link, no owners restored. Only plain files, folders and
// symbolic links that stay inside the folder are taken; a device, FIFO,
// socket or hard link refuses the whole archive. A signature says who made
// an archive, not that it is sane: the unpack has a time limit and caps on
// what it writes, each refusing the whole archive.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace wempo::updater {

struct UnpackLimits {
    std::chrono::steady_clock::duration time = std::chrono::minutes(5);
    // What the members' data may add up to. A release tree is a few hundred
    // megabytes at most.
    std::uint64_t bytes = 2048ULL * 1024 * 1024;
    // Files, folders and links together; a release holds a few dozen.
    std::uint64_t entries = 10000;
    // Unpacked bytes per byte of the archive: a program and its files shrink
    // to a third or so, a file of one byte repeated to a thousandth.
    std::uint64_t ratio = 20;
};

struct UnpackResult {
    bool ok = false;
    std::string error;
};

// Reads the archive from `archive_fd` (an open file, read from its start; it
// is not closed). `into` must exist and be empty; on failure it may hold part
// of the archive (nothing outside it), for the caller to remove.
UnpackResult unpack_archive(int archive_fd, const std::filesystem::path& into, const UnpackLimits& limits);

}  // namespace wempo::updater
