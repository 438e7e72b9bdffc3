#pragma once
// How long a kept connection (to the X server, the session bus, the Wayland
// compositor) waits before it is tried again after a failure: 1 s, then twice
// as long each time, at most 60 s (or the longest wait given), and 1 s again
// once one try succeeded. A desktop that is gone for good then costs one try
// a minute.
#include <chrono>

namespace wempo {

class ReconnectBackoff {
public:
    static constexpr std::chrono::seconds kFirst{1};
    static constexpr std::chrono::seconds kLongest{60};

    explicit ReconnectBackoff(std::chrono::seconds longest = kLongest) : longest_(longest) {}

    // A try failed (or the connection broke): the wait before the next one.
    std::chrono::seconds failed();
    // A try succeeded: the next failure waits kFirst again.
    void succeeded() { next_ = kFirst; }

private:
    std::chrono::seconds longest_;
    std::chrono::seconds next_ = kFirst;
};

}  // namespace wempo
