#pragma once
// The compositor's idle time over the session bus (Wayland sessions without
// an idle protocol of the compositor's own).
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/no_answer.h"

namespace wempo::platform {

// Milliseconds since the last input as GNOME's idle monitor or KDE's screen
// saver service reports it; none when neither answers, with why appended to
// `why`. Both together wait about a second at most: a busy desktop answers late.
std::optional<std::uint64_t> session_bus_idle_millis(std::vector<NoAnswer>& why);

}  // namespace wempo::platform
