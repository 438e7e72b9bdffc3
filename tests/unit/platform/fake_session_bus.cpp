/*
 * Starts and drives the fake bus helper and the private dbus-daemon fixture. FakeBusService forks
 * and execs the helper with the bus address, a ready pipe's write end, a control pipe's read end
 * and a memfd holding a shared call counter, then each answer's words; ok_ is set by a '1' byte on
 * the ready pipe. command() sends a tag byte and an 8-byte value on the control pipe. SetUp starts
 * dbus-daemon in a temporary folder, waits for its printed address and overrides three environment
 * variables; TearDown stops it, removes the folder and restores them.
 */
#include "fake_session_bus.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <new>

#include "x11_session.h"

namespace wempo::testing {

namespace {

// Built beside the platform tests.
const char* const kFakeBusService = WEMPO_FAKE_BUS_SERVICE;

// Leaves `into` empty when the variable is unset, so restore() unsets it again.
void save(const char* name, std::optional<std::string>& into) {
    const char* v = std::getenv(name);
    if (v) into = v;
}

void restore(const char* name, const std::optional<std::string>& value) {
    if (value)
        setenv(name, value->c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

FakeBusService::FakeBusService(const std::string& address, const std::vector<BusAnswer>& answers) {
    // The count lives in a shared memory file both programs map.
    const int memory = memfd_create("wempo-bus-calls", MFD_CLOEXEC);
    // Early returns leave child_ at -1 and ok_ false; the destructor then only unmaps what was
    // mapped.
    if (memory < 0) return;
    void* shared = ftruncate(memory, sizeof(std::atomic<int>)) == 0
                       ? mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0)
                       : MAP_FAILED;
    if (shared == MAP_FAILED) {
        close(memory);
        return;
    }
    // Placement new starts the count at 0; the destructor unmaps it without destroying it.
    calls_ = new (shared) std::atomic<int>(0);
    int ready[2];
    int control[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        close(memory);
        return;
    }
    if (pipe2(control, O_CLOEXEC) != 0) {
        close(memory);
        close(ready[0]);
        close(ready[1]);
        return;
    }
    // Everything the child needs is made before the fork: between the fork
    // and the new program it only calls what is safe in a forked child.
    std::vector<std::string> words{kFakeBusService, address, std::to_string(ready[1]),
                                   std::to_string(control[0]), std::to_string(memory)};
    // Each answer's words follow the five fixed ones.
    for (const BusAnswer& a : answers) append_words(a, words);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    child_ = fork();
    if (child_ == 0) {
        // The helper is killed if the test process dies first.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Clears close-on-exec only on the three descriptors the helper keeps; every other
        // descriptor here stays close-on-exec.
        for (const int kept : {ready[1], control[0], memory}) fcntl(kept, F_SETFD, 0);
        execv(argv[0], argv.data());
        // On a failed exec the child's pipe end closes, the parent reads end of file and ok_ stays
        // false.
        _exit(127);
    }
    // The parent drops its copies of the child's ends, or a dead child would leave the ready read
    // blocked for ever.
    close(ready[1]);
    close(control[0]);
    close(memory);
    control_ = control[1];
    char c = 0;
    ok_ = child_ > 0 && read(ready[0], &c, 1) == 1 && c == '1';
    close(ready[0]);
}

FakeBusService::~FakeBusService() {
    // Closing the control pipe first gives the helper end of file on its commands; then it is
    // signalled and reaped.
    if (control_ >= 0) close(control_);
    if (child_ > 0) {
        kill(child_, SIGTERM);
        int status = 0;
        waitpid(child_, &status, 0);
    }
    if (calls_) munmap(calls_, sizeof(std::atomic<int>));
}

// Layout: one tag byte, then the 8 value bytes in host byte order.
void FakeBusService::command(char what, std::uint64_t value) {
    char message[1 + sizeof value];
    message[0] = what;
    std::copy_n(reinterpret_cast<const char*>(&value), sizeof value, message + 1);
    ASSERT_EQ(write(control_, message, sizeof message), static_cast<ssize_t>(sizeof message));
}

// Tag 's' carries the new value; input() sends 'i' with 0.
void FakeBusService::set(std::uint64_t value) { command('s', value); }

void FakeBusService::input() { command('i', 0); }

void PrivateSessionBus::SetUp() {
    if (!program_installed("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
    // mkdtemp replaces the X's and makes the folder private to this user.
    char folder[] = "/tmp/wempo-bus-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    // The socket sits in the folder, so the address stays the same when the daemon is stopped and
    // started again.
    address_ = "unix:path=" + folder_ + "/bus";
    ASSERT_NO_FATAL_FAILURE(start_daemon());
    save("DBUS_SESSION_BUS_ADDRESS", saved_bus_);
    save("WAYLAND_DISPLAY", saved_wayland_);
    save("DISPLAY", saved_display_);
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", "wayland-test", 1);
    setenv("DISPLAY", ":9999", 1);
}

void PrivateSessionBus::start_daemon() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Made before the fork: the test's bus thread may be running, and a
    // forked child only calls what is safe there until the new program.
    const std::string address = "--address=" + address_;
    daemon_ = fork();
    if (daemon_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // Stdout goes to the pipe so the printed address reaches the parent; stderr goes to
        // /dev/null.
        dup2(fds[1], 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 2);
        execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", address.c_str(),
               "--print-address", nullptr);
        _exit(127);
    }
    close(fds[1]);
    // The address is printed once the daemon listens.
    std::string printed;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') printed += c;
    close(fds[0]);
    ASSERT_FALSE(printed.empty());
}

void PrivateSessionBus::stop_daemon() {
    // Reset to -1 below, so a second call does nothing.
    if (daemon_ <= 0) return;
    kill(daemon_, SIGTERM);
    int status = 0;
    waitpid(daemon_, &status, 0);
    daemon_ = -1;
}

void PrivateSessionBus::TearDown() {
    stop_daemon();
    // Empty when SetUp skipped before mkdtemp.
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    restore("DBUS_SESSION_BUS_ADDRESS", saved_bus_);
    restore("WAYLAND_DISPLAY", saved_wayland_);
    restore("DISPLAY", saved_display_);
}

}  // namespace wempo::testing
