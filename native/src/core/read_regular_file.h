#pragma once
// Reading a data file whole, for files that other programs or the user may
// have replaced: only a regular file is read, never more than a limit, and
// opening never waits (a FIFO or a device in the file's place is not read).
#include <cstdint>
#include <filesystem>
#include <string>

namespace wempo {

// False when the file cannot be opened, is not a regular file, holds more
// than `limit` bytes or a read fails; `out` then holds nothing useful.
bool read_regular_file(const std::filesystem::path& path, std::uintmax_t limit, std::string& out);

}  // namespace wempo
