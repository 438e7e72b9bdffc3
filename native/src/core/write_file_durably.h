#pragma once
// The whole write of a file that must survive a crash or a power cut, in one
// place: the file a path names, through its symbolic links, is replaced by a
// twin written beside it, so a crash leaves the old file or the new one,
// never a torn one. The flush helpers below are for other writers too.
#include <filesystem>
#include <string_view>
#include <system_error>

namespace wempo {

// Replaces the file at `path` with `contents`; the system's error, empty on
// success. The steps, in order:
// - follow `path` through its chain of links to the file it ends at (which
//   need not exist yet), so a link stays a link; a loop, or an end whose
//   folder is gone, is an error (no folder is made for it);
// - refuse an end that exists and is not a regular file (a device, a named
//   pipe, a socket, a folder): nothing is written there or beside it;
// - write "<end>.tmp" beside that end, created owner-only (a twin left by an
//   earlier failure goes first);
// - give it the mode of the file it replaces (a new file keeps what the umask
//   gives, since the twin is then created as any new file is), so that the
//   flush below carries the mode too;
// - with `flush`, force it to stable storage;
// - rename it over the end and, with `flush`, flush the end's folder too
//   (a failure of that last flush is not an error: the new content is in
//   place).
// A failure leaves the old file as it was, and removes the twin it made (a
// twin that was there before and cannot be removed is an error of its own,
// and is left alone); the caller keeps the content if it wants to write it
// again. On Windows
// the twin is renamed with write-through instead of a folder flush, and the
// file keeps what its folder gives.
std::error_code write_file_durably(const std::filesystem::path& path, std::string_view contents, bool flush);

// Makes `folder` and the folders above it that are missing; one that is there
// already is fine. With `flush`, the folder that holds each folder made is
// flushed once it is made (a failure of that flush is not an error), so that
// a file written into the new folder and flushed is not lost with the folder
// to a power cut. The system's error. On Windows no folder is flushed.
std::error_code make_folders(const std::filesystem::path& folder, bool flush);

// Writes all of `data` to the open file `fd`, however many writes the system
// takes for it; the system's error, or no_space_on_device for a write that
// took nothing.
std::error_code write_all(int fd, std::string_view data);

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
