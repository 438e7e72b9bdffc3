#pragma once
// Method calls on the session bus, for the pause tests on Wayland sessions.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/no_answer.h"

namespace wempo::platform {

struct BusMethod {
    const char* service;
    const char* path;
    const char* interface;
    const char* method;
};

enum class BusAnswerType { Unsigned, Boolean };

// Calls `method` (with `argument` as its one uint32 argument, when given) and
// waits at most `timeout_ms` for the reply. The reply's first value when it is
// of `type` (uint32 or uint64; boolean as 0 or 1); none, with `why` set, when
// the bus cannot be reached, nothing answers in time or the answer is another.
std::optional<std::uint64_t> call_session_bus(const BusMethod& method, std::optional<std::uint32_t> argument,
                                              BusAnswerType type, int timeout_ms, NoAnswer& why);

struct BusCall {
    BusMethod method;
    std::optional<std::uint32_t> argument;
};

// Asks each of `calls` in turn until one answers, all of them together
// waiting at most `budget_ms`; the first answer, or none with the reason of
// each call appended to `why`.
std::optional<std::uint64_t> first_session_bus_answer(std::span<const BusCall> calls, BusAnswerType type,
                                                      int budget_ms, std::vector<NoAnswer>& why);

}  // namespace wempo::platform
