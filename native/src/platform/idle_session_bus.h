#pragma once
// The compositor's idle time over the session bus (Wayland sessions).
#include <cstdint>
#include <optional>

namespace wempo::platform {

// Milliseconds since the last input as GNOME's idle monitor or KDE's screen
// saver service reports it; none when neither answers.
std::optional<std::uint64_t> session_bus_idle_millis();

}  // namespace wempo::platform
