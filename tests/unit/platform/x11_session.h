#pragma once
// A private X server (Xvfb) and, on request, a window manager on it, for the
// probes of the Linux pause tests. Every process started here is stopped in
// stop(), and dies with the test program if that ends early.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wempo::testing {

bool program_installed(const std::string& name);

class X11Session {
public:
    // Starts Xvfb; empty on success, else why not.
    std::string start();
    // Starts openbox and waits until it manages the screen.
    std::string start_window_manager();
    // Runs a command on this display and waits for it; its exit status.
    int run(const std::vector<std::string>& command);
    void stop();
    ~X11Session() { stop(); }

    const std::string& display() const { return display_; }

private:
    std::vector<pid_t> children_;
    std::string display_;
    std::optional<std::string> saved_display_;
    std::optional<std::string> saved_wayland_;
    bool env_set_ = false;
};

// Polls `done` every 50 ms until it holds or `limit` has passed.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit);

}  // namespace wempo::testing
