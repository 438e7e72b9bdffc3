/*
 * Starts a private Xvfb server and, when asked, openbox on it as child processes, points the test
 * program's DISPLAY at that server, and stops everything again in stop. start reads the display
 * number that Xvfb writes into a pipe, saves DISPLAY and WAYLAND_DISPLAY, then sets DISPLAY and
 * unsets WAYLAND_DISPLAY. start_window_manager must come after start, because openbox inherits the
 * new DISPLAY and the readiness poll uses display_. children_ keeps the process ids in start
 * order, and stop ends them in reverse order before restoring the environment.
 */
#include "x11_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace wempo::testing {

namespace {

// Forks, and in the child sends stdin, stdout and stderr to /dev/null and then runs command
// through a PATH search. It returns the child's id, or -1 when fork fails. A failed exec only
// shows up later, as the child's exit status 127.
pid_t spawn(const std::vector<std::string>& command, int keep_fd = -1) {
    std::vector<char*> argv;
    for (const auto& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The child gets SIGKILL if the test program dies first, so an early crash leaves no stray
        // Xvfb or openbox behind.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The pipe is created without close-on-exec, so a pipe end the parent opened stays open in
        // the child by the same number.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        (void)keep_fd;
        execvp(argv[0], argv.data());
        // _exit skips the atexit handlers and stdio buffers that the child copied from the test
        // program.
        _exit(127);
    }
    return pid;
}

// nullopt tells an unset variable apart from an empty one, so restore_env can unset it again
// instead of leaving it empty.
std::optional<std::string> get_env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

void restore_env(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

// Opens a fresh connection for each poll and reports whether the root window carries
// _NET_SUPPORTING_WM_CHECK with one window in it. It returns false if the display cannot be
// opened.
bool window_manager_running(const std::string& display_name) {
    Display* d = XOpenDisplay(display_name.c_str());
    if (!d) return false;
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The request asks for at most one item of type window, so count is 1 only when a manager has
    // set the property.
    bool found = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &count, &after, &data) == Success &&
                 count == 1;
    if (data) XFree(data);
    XCloseDisplay(d);
    return found;
}

}  // namespace

// Only a zero exit status from the shell's `command -v` counts as installed.
bool program_installed(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// done is checked before the deadline, so even a zero limit polls once. With a 10 s limit that is
// about 200 polls.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string X11Session::start() {
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"},
                            fds[1]);
    // The parent closes its write end so that read returns EOF if Xvfb exits without writing,
    // instead of blocking forever.
    close(fds[1]);
    if (pid <= 0) {
        close(fds[0]);
        return "cannot start Xvfb";
    }
    // Recorded before the read, so stop still kills Xvfb when no display number arrives.
    children_.push_back(pid);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (number.empty()) return "Xvfb gave no display number";
    display_ = ":" + number;

    // Saved only after a display number arrived; env_set_ makes stop restore just what start
    // changed.
    saved_display_ = get_env("DISPLAY");
    saved_wayland_ = get_env("WAYLAND_DISPLAY");
    env_set_ = true;
    setenv("DISPLAY", display_.c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    return {};
}

std::string X11Session::start_window_manager() {
    const pid_t pid = spawn({"openbox", "--sm-disable"});
    if (pid <= 0) return "cannot start openbox";
    children_.push_back(pid);
    if (!wait_until([&] { return window_manager_running(display_); }, std::chrono::seconds(10)))
        return "openbox did not take the screen";
    return {};
}

// Returns 127 if exec failed, and -1 if fork failed or the child ended by a signal.
int X11Session::run(const std::vector<std::string>& command) {
    const pid_t pid = spawn(command);
    if (pid <= 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void X11Session::stop() {
    // The window manager first, then the server.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        kill(*it, SIGTERM);
        int status = 0;
        waitpid(*it, &status, 0);
    }
    // Clearing the list and resetting env_set_ makes a second stop, such as the destructor's after
    // an explicit call, do nothing.
    children_.clear();
    if (env_set_) {
        restore_env("DISPLAY", saved_display_);
        restore_env("WAYLAND_DISPLAY", saved_wayland_);
        env_set_ = false;
    }
}

}  // namespace wempo::testing
