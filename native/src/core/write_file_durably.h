#pragma once
// The two file-system steps of an atomic write, with an optional flush to
// stable storage. Both report success only to their caller, which drops it.
#include <filesystem>
#include <string_view>

namespace wempo {

// Creates or empties `path` and writes all of `contents`; with `durable` the
// data is on stable storage before this returns true.
bool write_file_fully(const std::filesystem::path& path, std::string_view contents, bool durable);

// Renames `from` over `to`; with `durable` the folder entry is flushed too
// where the system needs that.
bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to, bool durable);

}  // namespace wempo
