#pragma once
// A data file that exists but cannot be used is moved out of the way at
// start-up, before anything can save over it, so the user's reminders and
// statistics survive a stray edit. A data file that is a link (into a
// dotfiles folder, say) stays one: the bytes of the file it leads to are
// copied aside instead, and the next save writes through the link.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace wempo {

// "<stem>.rejected-<unix seconds>.json" beside `file`; from the second try
// on "<stem>.rejected-<unix seconds>-<try>.json".
std::filesystem::path rejected_name(const std::filesystem::path& file, std::uint64_t unix_secs, int attempt);

// Moves `file` to the first rejected name that does not exist yet, never
// replacing an earlier one. The new path, or none (with the reason in
// `error`) when it could not be moved.
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& file, std::uint64_t unix_secs,
                                               std::string& error);

// Copies the file `file` leads to (through its links) to the first rejected
// name that does not exist yet, never replacing an earlier one, with its
// mode, and flushed to disk before this returns: the next save overwrites
// the original. The new path, or none (with the reason in `error`).
std::optional<std::filesystem::path> copy_aside(const std::filesystem::path& file, std::uint64_t unix_secs,
                                                std::string& error);

// At start-up, after reading `file` gave nothing usable: when a regular file
// is there, move it aside (or, when `file` is a link to one, copy it aside)
// and say so in one line on the error stream. `fallback` says what the
// program does instead ("starting from defaults").
void set_aside_if_present(const std::filesystem::path& file, std::uint64_t unix_secs, const char* fallback);

}  // namespace wempo
