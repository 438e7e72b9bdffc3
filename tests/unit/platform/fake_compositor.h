#pragma once
// A Wayland compositor of the test's own, on a socket in a private runtime
// folder, offering the wlroots toplevel list with one toplevel that is
// activated and, as the test sets it, full screen. It serves on a thread of
// its own; stop() closes it and every client's connection, as a compositor
// that goes away does.
#include <chrono>
#include <memory>
#include <string>

namespace wempo::testing {

class FakeCompositor {
public:
    // Listens on `socket_name` in $XDG_RUNTIME_DIR; ok() tells whether it could.
    // It answers its clients from `first_answer_after` on.
    FakeCompositor(const std::string& socket_name, bool fullscreen,
                   std::chrono::milliseconds first_answer_after = std::chrono::milliseconds(0));
    ~FakeCompositor();
    bool ok() const;
    void stop();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace wempo::testing
