#pragma once
// Whether the desktop is kept from going idle, over the session bus. Video
// players, presentation programs and games ask for that while they show
// something: on a Wayland desktop whose compositor tells no client which
// window is in front (GNOME), it is how a busy program can be seen.
#include <optional>
#include <vector>

#include "platform/no_answer.h"

namespace wempo::platform {

// GNOME's session manager (IsInhibited with the idle flag), else KDE's power
// management (HasInhibit), as last told: each is asked when it appears on the
// bus and again only when it says that something changed. None when neither
// answers, with why appended to `why`. Only the first question waits, about a
// second at most, for the first answers.
std::optional<bool> session_bus_idle_inhibited(std::vector<NoAnswer>& why);

}  // namespace wempo::platform
