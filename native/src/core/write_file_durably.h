#pragma once
// The two file-system steps of an atomic write, with an optional flush to
// stable storage. Both give the system's error, empty on success.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace wempo {

// The file a write to `path` replaces: `path` itself, or, when it is a
// symbolic link, the end of its chain of links, which need not exist yet. A
// loop or an end that cannot be found gives the system's error.
std::error_code follow_links(const std::filesystem::path& path, std::filesystem::path& end);

// Creates or empties `path` and writes all of `contents`; with `durable` the
// data is on stable storage before this returns.
std::error_code write_file_fully(const std::filesystem::path& path, std::string_view contents, bool durable);

// Renames `from` over `to`; with `durable` the folder entry is flushed too
// where the system needs that.
std::error_code replace_file(const std::filesystem::path& from, const std::filesystem::path& to,
                             bool durable);

#ifndef _WIN32
// The call that forces an open file or folder to stable storage (fsync).
// Tests put their own in to see what is flushed, and when; nullptr puts the
// system's back.
using FlushCall = int (*)(int fd);
void set_flush_call(FlushCall call);

// Forces an open file or folder to stable storage through the flush call.
std::error_code flush_descriptor(int fd);
// Flushes a folder's entries (a rename or a new file in it), so they survive
// a power cut.
std::error_code flush_folder(const std::filesystem::path& folder);
#endif

}  // namespace wempo
