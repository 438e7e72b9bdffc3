// Idle time on Windows: the tick count of the last input against the current
// tick count.
#ifdef _WIN32

#include <windows.h>

#include "platform/idle_ticks.h"
#include "platform/platform.h"

namespace wempo::platform {

std::uint64_t idle_seconds(std::uint64_t /*away_limit_seconds*/) {
    LASTINPUTINFO info{};
    info.cbSize = sizeof(LASTINPUTINFO);  // 8
    if (!GetLastInputInfo(&info)) return 0;
    return idle_seconds_from_ticks(static_cast<std::uint32_t>(GetTickCount()),
                                   static_cast<std::uint32_t>(info.dwTime));
}

}  // namespace wempo::platform

#endif
