#pragma once
// Operating-system calls, one implementation file per OS and concern
// (*_linux.cpp, *_windows.cpp). Every failing call gives the answer that holds
// nothing back: no folder, 0 seconds idle, not full screen.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
struct xcb_connection_t;
#endif

namespace wempo::platform {

// The user's roaming application-data folder; none when it cannot be found.
std::optional<std::filesystem::path> roaming_app_data_folder();

// Whole seconds since the user's last keyboard or mouse input; 0 when unknown.
// `away_limit_seconds` is the limit the away test compares with: a Wayland
// compositor tells idle time only through a notification armed with a
// timeout, and that limit is the timeout (other systems need no limit).
std::uint64_t idle_seconds(std::uint64_t away_limit_seconds);

// A full-screen, presentation or busy program is in front.
bool is_fullscreen_or_busy();

// The running program's own executable, read from the system in its native
// text (wide on Windows, so no letter of the path is lost); empty when the
// system cannot tell.
std::filesystem::path running_executable();

// The entry that starts the program at sign-in with "--autostart".
struct AutostartEntry {
    std::string identifier;  // reverse-domain identifier of the program
    std::string app_name;    // "Wempo"
    std::filesystem::path executable;
};

// Empty on success, else the error text.
std::string enable_autostart(const AutostartEntry& entry);
std::string disable_autostart(const AutostartEntry& entry);
// none when the query fails
std::optional<bool> is_autostart_enabled(const AutostartEntry& entry);

#ifndef _WIN32
// Gives the top-level X11 `window`, made on `connection` as a window the
// window manager leaves alone (override-redirect), the manners of a
// notification: the notification type, by which compositors draw it, and no
// title. Empty on success, else the error text. (On Windows a tool window has
// no task-bar button.)
std::string make_notification_window(xcb_connection_t* connection, std::uint32_t window);

// Raises that `window` to the top of the stacking order, above full-screen
// programs. Done before each show: a hidden window keeps its place in the
// stacking order, beneath windows made since. Empty on success, else the error
// text.
std::string raise_notification_window(xcb_connection_t* connection, std::uint32_t window);
#endif

#ifndef _WIN32
// SIGTERM, SIGINT and SIGHUP (logout, `kill`, Ctrl+C, a closed terminal) stop
// ending the process at once: each writes its number to a pipe, whose
// reading end (non-blocking) this returns, for the event loop to end the
// program as its own Quit does. A second signal of the same kind ends it at
// once, as before. -1 with the reason in `error` when the pipe or a handler
// cannot be set up; the signals then keep their usual effect.
int catch_end_signals(std::string& error);

// For the start, until catch_end_signals: SIGTERM, SIGINT and SIGHUP end the
// process at once with exit code 0, as the program's Quit would; a start has
// nothing of its own to save yet. A signal ignored by whoever started the
// program stays ignored. Call before anything else of the start.
void end_at_once_on_signals();
#endif

// Whether this process still has a file open anywhere inside `folder`; none
// where the system cannot tell.
std::optional<bool> holds_files_open_in(const std::filesystem::path& folder);

// A file this process has open: where, and how large and how recent it is,
// so that a writer still at work shows as a change.
struct OpenFile {
    std::filesystem::path path;
    std::uintmax_t size = 0;
    std::int64_t modified_ns = 0;

    bool operator==(const OpenFile&) const = default;
};

// The files this process has open anywhere inside `folder`, in the order of
// their descriptors; none where the system cannot tell.
std::optional<std::vector<OpenFile>> files_open_in(const std::filesystem::path& folder);

#ifndef _WIN32
// Call first thing in main, before the program sets anything in its own
// environment: the programs it starts later (a restart, the new version after
// an update, itself again) then get the environment it was given, not the
// variables it set for itself (the X11 GL integration turned off, a session
// bus left out), which they would take for the user's.
void keep_start_environment();
// That environment, each entry "NAME=value"; the present one when none was kept.
std::vector<std::string> start_environment();

// Replaces this process's program with a fresh start of `executable` with
// `arguments`: the same process (its parent, session and process id stay, as
// a desktop's session tracks it), in the environment the program started
// with, holding none of its open files beyond the standard three, no signal
// blocked and none ignored that was not ignored at its start (as far as
// keep_start_environment saw). Returns only when that fails, with the error.
std::string replace_program(const std::filesystem::path& executable,
                            const std::vector<std::string>& arguments);

// Runs `executable` with `arguments` as start_detached does and waits for it
// to end, at most `within`: its exit code, or none when it did not end in
// time (it is then killed) or could not be started.
std::optional<int> run_and_wait(const std::filesystem::path& executable,
                                const std::vector<std::string>& arguments, std::chrono::milliseconds within);
#endif

// Starts `executable` with `arguments` as a program of its own, in a session
// of its own, holding none of this process's files or sockets beyond the
// standard three, in the environment this program started with; it outlives
// this process. Empty on success, else the error text.
std::string start_detached(const std::filesystem::path& executable,
                           const std::vector<std::string>& arguments);

// A program started as start_detached does, but held: on Linux it waits at
// the start of its main (pass_start_gate) until this process lets it go,
// ends or replaces its own program; on Windows it is made suspended. A
// program that cannot be started is thus known while this one still runs,
// and the two never run their start-up at once.
struct HeldProgram {
    long long pid = 0;
#ifdef _WIN32
    void* process = nullptr;
    void* thread = nullptr;
#else
    int gate = -1;  // this side of the gate; it opens when it is closed
#endif
};
std::string start_held(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                       HeldProgram& held);
void release_held(HeldProgram& held);

// First thing in main: when this program was started held, waits until it is
// let go (at most 30 s); returns at once otherwise.
void pass_start_gate();

}  // namespace wempo::platform
