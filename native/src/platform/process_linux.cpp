#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/platform.h"

extern char** environ;

namespace wempo::platform {
namespace {

// The held program finds its side of the gate at this descriptor, named by
// this variable.
constexpr int kGateFd = 3;
constexpr const char* kGateVariable = "WEMPO_START_GATE";

// Set once, before any thread but the main one runs; never destroyed.
std::vector<std::string>* kept_environment = nullptr;
// The signals ignored when the program started (nohup's hang-up): ignored
// again in a program that replaces it, and no others (the web engine ignores
// SIGPIPE for itself).
sigset_t ignored_at_start;
bool ignored_known = false;

std::vector<std::string> environment_for_a_new_program() {
    std::vector<std::string> texts;
    const std::string prefix = std::string(kGateVariable) + "=";
    for (std::string& e : start_environment())
        if (e.compare(0, prefix.size(), prefix) != 0) texts.push_back(std::move(e));
    return texts;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& t : texts) pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

std::string spawn(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                  int gate, long long* pid_out) {
    std::string program = executable.string();
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointers_to(texts);

    std::vector<std::string> env_texts = environment_for_a_new_program();
    if (gate >= 0) env_texts.push_back(std::string(kGateVariable) + "=" + std::to_string(kGateFd));
    std::vector<char*> envp = pointers_to(env_texts);

    // Files and sockets this process opened without close-on-exec (the web
    // engine's among them) stay here: the new program gets the standard three,
    // and a held one its side of the gate.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (gate >= 0) posix_spawn_file_actions_adddup2(&actions, gate, kGateFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, gate >= 0 ? kGateFd + 1 : 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // The exec's own failure comes back here, while this program still runs.
    const int rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return "cannot start " + program + ": " + std::strerror(rc);
    if (pid_out) *pid_out = pid;
    return {};
}

}  // namespace

void keep_start_environment() {
    if (kept_environment != nullptr) return;
    kept_environment = new std::vector<std::string>(start_environment());
    sigemptyset(&ignored_at_start);
    for (int s = 1; s < NSIG; ++s) {
        struct sigaction now {};
        if (::sigaction(s, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) sigaddset(&ignored_at_start, s);
    }
    ignored_known = true;
}

std::string replace_program(const std::filesystem::path& executable,
                            const std::vector<std::string>& arguments) {
    std::string program = executable.string();
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointers_to(texts);
    std::vector<std::string> env_texts = environment_for_a_new_program();
    std::vector<char*> envp = pointers_to(env_texts);
    // Whatever this program opened (the web engine's files and sockets among
    // them) closes with it; the standard three stay.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
            const int fd = std::atoi(entry.path().filename().c_str());
            if (fd > 2) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
    }
    // A caught signal goes back to its usual effect by itself; one ignored or
    // blocked here would stay so in the new program.
    for (int s = 1; s < NSIG; ++s) {
        if (s == SIGKILL || s == SIGSTOP) continue;
        struct sigaction now {};
        if (::sigaction(s, nullptr, &now) != 0 || now.sa_handler != SIG_IGN) continue;
        if (!ignored_known || sigismember(&ignored_at_start, s) != 1) ::signal(s, SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    return "cannot start " + program + " again: " + std::strerror(errno);
}

std::optional<int> run_and_wait(const std::filesystem::path& executable,
                                const std::vector<std::string>& arguments, std::chrono::milliseconds within) {
    long long pid = 0;
    if (!spawn(executable, arguments, -1, &pid).empty()) return std::nullopt;
    const auto until = std::chrono::steady_clock::now() + within;
    std::chrono::milliseconds pause{2};
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
        if (ended == static_cast<pid_t>(pid))
            return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        if (ended < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    while (::waitpid(static_cast<pid_t>(pid), nullptr, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
}

std::vector<std::string> start_environment() {
    if (kept_environment != nullptr) return *kept_environment;
    std::vector<std::string> now;
    for (char** e = environ; *e; ++e) now.emplace_back(*e);
    return now;
}

std::string start_detached(const std::filesystem::path& executable,
                           const std::vector<std::string>& arguments) {
    return spawn(executable, arguments, -1, nullptr);
}

std::string start_held(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                       HeldProgram& held) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return std::string("cannot make the start gate: ") + std::strerror(errno);
    // Above the gate's own number, so that moving it there is a real copy.
    int reader = fcntl(ends[0], F_DUPFD_CLOEXEC, kGateFd + 1);
    int writer = fcntl(ends[1], F_DUPFD_CLOEXEC, kGateFd + 1);
    close(ends[0]);
    close(ends[1]);
    if (reader < 0 || writer < 0) {
        if (reader >= 0) close(reader);
        if (writer >= 0) close(writer);
        return "cannot make the start gate";
    }
    long long pid = 0;
    const std::string error = spawn(executable, arguments, reader, &pid);
    close(reader);
    if (!error.empty()) {
        close(writer);
        return error;
    }
    // Close-on-exec: replacing this program lets it go as well.
    held.pid = pid;
    held.gate = writer;
    return {};
}

void release_held(HeldProgram& held) {
    if (held.gate >= 0) close(held.gate);
    held.gate = -1;
}

void pass_start_gate() {
    const char* value = getenv(kGateVariable);
    if (!value) return;
    const std::string text = value;
    unsetenv(kGateVariable);
    if (text != std::to_string(kGateFd)) return;
    struct stat st {};
    if (fstat(kGateFd, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    fcntl(kGateFd, F_SETFD, FD_CLOEXEC);
    // Nothing is ever written: the gate opens when the other side is closed.
    pollfd p{kGateFd, POLLIN, 0};
    while (poll(&p, 1, 30000) < 0 && errno == EINTR) {
    }
    close(kGateFd);
}

}  // namespace wempo::platform
