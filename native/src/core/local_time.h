#pragma once
// The calendar and clock time where the user is, of a wall-clock reading. The
// time zone is looked up again each time, so a zone changed while the program
// runs is followed, as the pages follow it.
#include <ctime>
#include <optional>

#include "core/clock.h"

namespace wempo {

// None when the system cannot tell.
std::optional<std::tm> local_time(WallTime t);

}  // namespace wempo
