#pragma once
// Time as the program sees it. The core never reads a clock directly, so tests
// can run weeks of reminders in virtual time.
#include <chrono>
#include <cstdint>

namespace wempo {

using MonoTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;
using Millis = std::chrono::milliseconds;

class Clock {
public:
    virtual ~Clock() = default;
    virtual MonoTime monotonic_now() = 0;
    virtual WallTime unix_time_now() = 0;
    virtual void sleep_for(Millis duration) = 0;
};

// Unix milliseconds of a wall-clock reading: whole seconds times 1000 plus the
// sub-second part in whole milliseconds, 0 before the epoch.
std::uint64_t unix_millis(WallTime t);

class RealClock final : public Clock {
public:
    MonoTime monotonic_now() override;
    WallTime unix_time_now() override;
    void sleep_for(Millis duration) override;
};

}  // namespace wempo
