#pragma once
// A clock that only moves when told to: sleep_for advances virtual time at
// once, so tests and benchmarks run long stretches without waiting.
#include <functional>
#include <mutex>

#include "core/clock.h"
#include "core/deadline.h"

namespace wempo {

class ManualClock final : public Clock {
public:
    ManualClock();

    MonoTime monotonic_now() override;
    WallTime unix_time_now() override;
    void sleep_for(Millis duration) override;

    void advance(Millis duration);

    // A deadline `length` from now on both clocks.
    Deadline deadline_in(std::chrono::nanoseconds length);
    void set_wall(WallTime t);

    // Called after every sleep_for with the new monotonic time (without the
    // clock's lock held), so a test can act at a chosen moment.
    void set_on_sleep(std::function<void(MonoTime)> hook);

    std::uint64_t sleep_count();

private:
    std::mutex mutex_;
    MonoTime mono_;
    WallTime wall_;
    std::uint64_t sleeps_ = 0;
    std::function<void(MonoTime)> on_sleep_;
};

}  // namespace wempo
