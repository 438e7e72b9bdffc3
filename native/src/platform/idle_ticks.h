#pragma once
// Idle time from two readings of a 32-bit millisecond tick counter. The
// counter wraps after about 49.7 days; subtracting modulo 2^32 keeps the
// difference right across the wrap.
#include <cstdint>

namespace wempo::platform {

constexpr std::uint64_t idle_seconds_from_ticks(std::uint32_t now_ticks, std::uint32_t last_input_ticks) {
    return static_cast<std::uint32_t>(now_ticks - last_input_ticks) / 1000u;
}

}  // namespace wempo::platform
