#pragma once
// The compositor's idle time over the session bus (Wayland sessions without
// an idle protocol of the compositor's own).
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/no_answer.h"

namespace wempo::platform {

// Whole seconds since the last input for the away test with `limit_seconds`:
// from GNOME's idle monitor, whose watches are made with the limit and tell
// nothing below it (0 there), else from KDE's screen saver service, asked only
// when its answer could change the away test. None when neither answers, with
// why appended to `why`. Only the first question waits, about a second at
// most, for the first answers.
std::optional<std::uint64_t> session_bus_idle_seconds(std::uint64_t limit_seconds,
                                                      std::vector<NoAnswer>& why);

}  // namespace wempo::platform
