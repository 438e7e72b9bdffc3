#pragma once
// Idle time from a service that tells it only when asked and tells no change
// (KDE's screen saver service). An idle time t below the away limit L cannot
// reach L before L - t has passed, so the service is asked again only then;
// while the user is away any input may end it, so it is asked at each pass.
// Between answers the idle time is the last answer plus the time since (the
// most it can be), held below the limit until an answer says it got there.
// The platform code feeds this the answers and its own clock readings; this
// holds no lock and calls nothing.
#include <cstdint>

#include "core/clock.h"

namespace wempo {

class PolledIdle {
public:
    // The service is there (the connection was made, or it took its name):
    // nothing it said before counts, and it is to be asked.
    void appeared();
    // It left, or the connection broke: nothing is known, nothing is asked.
    void gone();

    // Whether it must be asked at `now` for the away limit `limit_seconds`.
    bool ask_due(std::uint64_t limit_seconds, MonoTime now) const;
    // It is asked now; the number returned comes back with its answer.
    std::uint64_t asking();
    void answered(std::uint64_t ask, std::uint64_t idle_ms, MonoTime at);
    // The question failed: nothing is known, and it is not asked again
    // until it appears anew (a service that fails once fails each time).
    // True when `ask` was the question that counts.
    bool failed(std::uint64_t ask);

    bool known() const { return known_; }
    // Waiting for the first answer since it appeared.
    bool first_answer_due() const { return present_ && !known_ && !failed_; }
    // Whole seconds at `now`; 0 while nothing is known.
    std::uint64_t idle_seconds(std::uint64_t limit_seconds, MonoTime now) const;

private:
    bool present_ = false;
    bool failed_ = false;
    bool known_ = false;
    std::uint64_t ask_ = 0;      // the last question asked
    bool asking_ = false;        // it is not answered yet
    std::uint64_t idle_ms_ = 0;  // the last answer
    MonoTime at_{};              // when it came
};

}  // namespace wempo
