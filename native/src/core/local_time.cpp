#include "core/local_time.h"

#include <time.h>

#include <chrono>

namespace wempo {

std::optional<std::tm> local_time(WallTime t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
#ifdef _WIN32
    _tzset();
    if (localtime_s(&local, &secs) != 0) return std::nullopt;
#else
    // localtime_r alone keeps the zone it read first; tzset reads it again
    // when it has changed.
    ::tzset();
    if (localtime_r(&secs, &local) == nullptr) return std::nullopt;
#endif
    return local;
}

}  // namespace wempo
