#pragma once
// Reading one named argument of a command from its JSON object. Every reader
// gives the value, or none with `error` set to the rejection text, which names
// the key, the command and the reason.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace wempo {

// Far above any text the pages send (titles of 40 characters, subtitles of
// 60), and small enough that no few calls can grow a data file past what is
// read back at the next start.
inline constexpr std::size_t kTextArgLimit = 4096;

// A string of at most `max_bytes` bytes of UTF-8.
std::optional<std::string> read_text_arg(const nlohmann::json& args, const std::string& command,
                                         const std::string& key, std::string& error,
                                         std::size_t max_bytes = kTextArgLimit);
std::optional<bool> read_bool_arg(const nlohmann::json& args, const std::string& command,
                                  const std::string& key, std::string& error);
// Only an integer written without sign, point or exponent.
std::optional<std::uint64_t> read_u64_arg(const nlohmann::json& args, const std::string& command,
                                          const std::string& key, std::string& error);
// Any number, whole numbers included.
std::optional<double> read_f64_arg(const nlohmann::json& args, const std::string& command,
                                   const std::string& key, std::string& error);
std::optional<std::vector<bool>> read_bool_list_arg(const nlohmann::json& args, const std::string& command,
                                                    const std::string& key, std::string& error);

}  // namespace wempo
