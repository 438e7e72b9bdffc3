// The Windows code paths, run for real: cross-compiled with MinGW-w64 and run
// under Wine by scripts/windows_test.sh, which starts this program from a
// folder whose name has non-ASCII letters ("José Ångström") on a virtual X
// screen. Each case prints one line; the last line counts them.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the shell headers rely on its types.
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/context_thread.h"
#include "app/environment.h"
#include "core/data_files.h"
#include "core/startup.h"
#include "core/write_file_durably.h"
#include "platform/fullscreen_windows.h"
#include "platform/platform.h"
#include "platform/wide_text_windows.h"
#include "updater/handover.h"

namespace fs = std::filesystem;
using namespace wempo;

namespace {

int passed = 0;
int failed = 0;
// Collects the messages of the failing checks for the case now running; run_case clears it at the
// start of each case, so messages never carry over from one case to the next.
std::vector<std::string> failures;  // of the current case

// Records a failure instead of stopping, so one case can report several broken expectations at
// once and the later checks still run.
void check(bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
}

// Runs one case and prints "ok" or "FAIL" followed by its messages, updating the totals that main
// prints last. A std::exception thrown by the body becomes one more failure message rather than
// ending the program. Exceptions of other types are not caught here.
void run_case(const char* name, const std::function<void()>& body) {
    failures.clear();
    try {
        body();
    } catch (const std::exception& e) {
        failures.push_back(std::string("threw: ") + e.what());
    }
    if (failures.empty()) {
        ++passed;
        std::printf("ok   %s\n", name);
    } else {
        ++failed;
        std::printf("FAIL %s\n", name);
        for (const auto& f : failures) std::printf("       %s\n", f.c_str());
    }
    // Output is flushed after each case, so the lines are already written if a later case hangs or
    // the process is killed.
    std::fflush(stdout);
}

// UTF-8 text for failure messages, so wide paths and registry values can be joined into the narrow
// strings that check takes.
std::string utf8(const std::wstring& w) { return platform::narrow(w); }

// Reads the whole file in binary mode, with no newline translation, so comparisons are byte for
// byte. A missing file gives an empty string rather than an error.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes in binary mode and truncates, so the file holds exactly the given bytes, with no CRLF
// added.
void spit(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh folder of our own under the temporary folder, with a non-ASCII name.
fs::path scratch(const wchar_t* name) {
    // Each case gets its own folder under the temporary folder. Any leftover from an earlier run
    // is removed first; its error code is ignored, so a missing folder is fine. create_directories
    // throws on failure, which run_case reports as "threw".
    fs::path dir = fs::temp_directory_path() / (std::wstring(L"wempo-\u00e9\u00df-") + name);
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir);
    return dir;
}

// Opens an existing file for reading with the given share mode. With share 0, any other open of
// the same file fails with a sharing violation until this handle is closed. On failure it returns
// INVALID_HANDLE_VALUE, not null.
HANDLE open_with_share(const fs::path& p, DWORD share) {
    return CreateFileW(p.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// ---- data folder ---------------------------------------------------------

void roaming_folder_is_the_users_application_data() {
    // The value is compared with the older CSIDL lookup, an independent source, so a wrong folder
    // from the new lookup would show up here.
    auto folder = platform::roaming_app_data_folder();
    check(folder.has_value(), "a roaming folder is found");
    if (!folder) return;
    // SHGetFolderPathW needs a buffer of at least MAX_PATH characters.
    wchar_t other[MAX_PATH] = {};
    check(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, other)), "the older lookup answers");
    check(*folder == fs::path(other),
          "the same folder as CSIDL_APPDATA: " + utf8(folder->wstring()) + " / " + utf8(other));
    check(folder->is_absolute() && fs::is_directory(*folder), "an existing absolute folder");
}

// Only the older folder exists at first, so resolve_data_folder is expected to move it, with its
// contents, to the new data folder.
void older_folder_moves_once() {
    const fs::path base = scratch(L"roaming");
    fs::create_directories(base / "Tivolo");
    spit(base / "Tivolo" / "settings.json", "{\"old\":1}");
    DataPaths paths = resolve_data_folder(base);
    check(paths.data_folder == base / "Wempo", "the data folder is Wempo in the roaming folder");
    check(paths.settings == base / "Wempo" / "settings.json", "settings.json inside it");
    check(!fs::exists(base / "Tivolo"), "the older folder is gone");
    check(slurp(base / "Wempo" / "settings.json") == "{\"old\":1}", "its files moved along");

    // With both present the older one is left alone.
    fs::create_directories(base / "Tivolo");
    // Now both folders exist, with different contents in each, so the check below can tell whether
    // anything was moved or overwritten.
    spit(base / "Tivolo" / "settings.json", "{\"older\":2}");
    resolve_data_folder(base);
    check(slurp(base / "Wempo" / "settings.json") == "{\"old\":1}", "the data folder is kept");
    check(fs::exists(base / "Tivolo" / "settings.json"), "the older folder stays");
    fs::remove_all(base);
}

// ---- write, flush, replace -----------------------------------------------

void settings_file_is_replaced_whole() {
    const fs::path dir = scratch(L"write");
    const fs::path target = dir / "Wempo" / "settings.json";
    // The target's parent folder does not exist yet, so this first write must also create it.
    write_json_atomic(target, "{\"a\":1}", FlushMode::ToDisk);
    check(slurp(target) == "{\"a\":1}", "the first write creates folder and file");
    write_json_atomic(target, "{\"a\":22}", FlushMode::ToDisk);
    check(slurp(target) == "{\"a\":22}", "a second write replaces it");
    // write_json_atomic writes a ".tmp" twin beside the target and renames it into place; after a
    // successful write the twin must not remain.
    check(!fs::exists(dir / "Wempo" / "settings.json.tmp"), "no temporary file is left");

    // write_file_durably returns a value that is false when it succeeds, hence the negation; the
    // last argument chooses flushing.
    check(!write_file_durably(target, "12345", true), "a write with flush and write-through reports success");
    check(slurp(target) == "12345", "replaced content");
    check(!fs::exists(dir / "Wempo" / "settings.json.tmp"), "its twin is gone");
    check(!write_file_durably(target, "6", false), "a write without flush reports success");
    check(slurp(target) == "6", "replaced content again");
    fs::remove_all(dir);
}

void replace_while_another_handle_holds_the_file() {
    const fs::path dir = scratch(L"held");
    const fs::path target = dir / "settings.json";
    const fs::path tmp = dir / "settings.json.tmp";
    // Makes sure the target exists before the loop opens handles on it with OPEN_EXISTING.
    write_json_atomic(target, "old", FlushMode::ToDisk);

    // Another handle on the file blocks the rename (always without delete
    // sharing; with it, on some systems): the old file stays whole, the new
    // content waits in the temporary twin, and the next write after the
    // handle is gone lands.
    for (DWORD share : {DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE},
                        DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE}}) {
        const std::string mode = (share & FILE_SHARE_DELETE) ? " (sharing delete)" : " (not sharing delete)";
        // Resets the content at the start of each pass, because the previous pass ended with
        // "newest".
        write_json_atomic(target, "old", FlushMode::ToDisk);
        // Holds the target open while the next write runs, with or without delete sharing
        // depending on the pass.
        HANDLE held = open_with_share(target, share);
        check(held != INVALID_HANDLE_VALUE, "another handle opens the file" + mode);
        write_json_atomic(target, "new", FlushMode::ToDisk);
        // The handle is closed before the file is read back, so slurp reads the file as the write
        // left it.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        const std::string now = slurp(target);
        // With delete sharing the rename may or may not go through, so either whole content
        // passes; a mix of the two fails.
        if (share & FILE_SHARE_DELETE) {
            check(now == "old" || now == "new", "the file is whole, old or new" + mode + ": " + now);
        } else {
            check(now == "old", "the held file keeps its whole old content" + mode + ": " + now);
            // Without delete sharing the rename is refused, so the twin still holds the content
            // that was never renamed into place.
            check(slurp(tmp) == "new", "the temporary twin holds the new content" + mode);
        }
        // This write must overwrite the twin left behind above, then rename it in the usual way.
        write_json_atomic(target, "newest", FlushMode::ToDisk);
        check(slurp(target) == "newest", "the next write after the handle is gone lands" + mode);
    }

    // The temporary twin itself held open without sharing: the write stops
    // before the rename.
    spit(tmp, "");
    // Share mode 0 keeps the writer from opening the twin, so the write cannot even reach its
    // rename step.
    HANDLE twin = open_with_share(tmp, 0);
    check(twin != INVALID_HANDLE_VALUE, "the twin can be held");
    write_json_atomic(target, "lost", FlushMode::ToDisk);
    if (twin != INVALID_HANDLE_VALUE) CloseHandle(twin);
    // The target still holds "newest" from the last pass of the loop.
    check(slurp(target) == "newest", "a twin that cannot be written leaves the file alone");
    fs::remove_all(dir);
}

// ---- idle time -------------------------------------------------------------

void idle_time_is_ticks_since_last_input() {
    LASTINPUTINFO info{};
    // The API requires cbSize to be set before the call. The record is a UINT followed by a DWORD,
    // which is where the 8 bytes come from.
    info.cbSize = sizeof info;
    check(info.cbSize == 8, "the record is 8 bytes");
    check(GetLastInputInfo(&info) != 0, "the system reports the last input");
    // Reading the tick count just before and just after idle_seconds brackets the moment that
    // function read it, which gives the bounds checked below.
    const DWORD before = GetTickCount();
    const std::uint64_t idle = platform::idle_seconds(300);
    const DWORD after = GetTickCount();
    // The subtraction is done on DWORD so it still works when the tick counter wraps. Example:
    // dwTime 0xFFFFFF00 and before 0x00000100 give 0x200, which is 512 ms, so 0 s, rather than a
    // huge number.
    const std::uint64_t low = static_cast<DWORD>(before - info.dwTime) / 1000u;
    const std::uint64_t high = static_cast<DWORD>(after - info.dwTime) / 1000u;
    check(idle >= low && idle <= high, "idle " + std::to_string(idle) + " s within [" + std::to_string(low) +
                                           ", " + std::to_string(high) + "]");

    // Input resets it: a synthetic mouse move.
    Sleep(2100);
    check(platform::idle_seconds(300) >= 2, "two quiet seconds count");
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = 3;
    input.mi.dy = 3;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    // SendInput returns how many events it inserted, so 1 means the move was injected.
    check(SendInput(1, &input, sizeof input) == 1, "a mouse move is sent");
    // Gives the system time to record the input before idle time is read again.
    Sleep(200);
    check(platform::idle_seconds(300) == 0, "input sets idle time back to 0");
}

// ---- full-screen test ------------------------------------------------------

LRESULT CALLBACK window_proc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, m, wp, lp); }

// Creates a top-level window of the test class. The class is registered once and then reused by
// every later call, since the static flag survives between cases. If creation fails, the error is
// printed and null is returned.
HWND make_window(DWORD style, const RECT& r) {
    static bool registered = false;
    const wchar_t* cls = L"WempoTestWindow";
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = window_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = cls;
        RegisterClassW(&wc);
        registered = true;
    }
    HWND w = CreateWindowExW(0, cls, L"Wempo test", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (w == nullptr) std::printf("       CreateWindowExW failed: %lu\n", GetLastError());
    return w;
}

// Dispatches pending messages and sleeps 25 ms, twenty times over (about half a second), so that
// show, focus and resize changes have settled before anything is checked.
void pump() {
    MSG msg;
    for (int i = 0; i < 20; ++i) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(25);
    }
}

// The point (0, 0) always lies on the primary monitor, and MONITOR_DEFAULTTOPRIMARY falls back to
// the primary monitor anyway. rcMonitor is the whole monitor, taskbar included.
RECT primary_monitor() {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
    return info.rcMonitor;
}

// SetForegroundWindow can be refused by the system, so success is judged by what
// GetForegroundWindow reports after pumping.
bool bring_to_front(HWND w) {
    ShowWindow(w, SW_SHOW);
    SetForegroundWindow(w);
    pump();
    return GetForegroundWindow() == w;
}

// An inclusive test: a rectangle exactly equal to the monitor covers it, and so does one that
// reaches past its edges.
bool covers(const RECT& a, const RECT& m) {
    return a.left <= m.left && a.top <= m.top && a.right >= m.right && a.bottom >= m.bottom;
}

void full_screen_window_counts() {
    const RECT monitor = primary_monitor();
    // A WS_POPUP window has no frame or title bar, so its window rectangle is exactly the monitor
    // rectangle.
    HWND w = make_window(WS_POPUP, monitor);
    check(w != nullptr, "a borderless window is made");
    check(bring_to_front(w), "it is the foreground window");
    check(platform::window_covers_its_monitor(w), "a borderless window over the whole monitor counts");
    check(platform::is_fullscreen_or_busy(), "and holds reminders back while in front");
    DestroyWindow(w);
}

void maximised_window_with_title_bar_does_not() {
    const RECT monitor = primary_monitor();
    HWND w = make_window(WS_OVERLAPPEDWINDOW, RECT{100, 100, 600, 500});
    check(w != nullptr, "a normal window is made");
    check(bring_to_front(w), "it is the foreground window");
    // Maximised on a monitor without a taskbar, a window reaches past the
    // monitor's edges by its frame. Wine without a window manager does not
    // resize a maximised window, so the window is put there as Windows would.
    RECT r = monitor;
    // Widens the rectangle by the frame size on each side. Example: a 1024x768 monitor with frames
    // of 4 gives -4,-4,1028,772, which covers the monitor.
    InflateRect(&r, GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME));
    SetWindowPos(w, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER);
    pump();
    GetWindowRect(w, &r);
    // Confirms the window really covers the monitor, so the check after it shows that geometry
    // alone is not enough when a title bar is present.
    check(covers(r, monitor), "it covers the monitor: " + std::to_string(r.left) + "," +
                                  std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                                  std::to_string(r.bottom));
    check(!platform::window_covers_its_monitor(w), "a window with a title bar never counts");
    check(!platform::is_fullscreen_or_busy(), "nor holds reminders back");

    // The same window without its title bar and over the whole monitor does.
    SetWindowLongW(w, GWL_STYLE, WS_POPUP | WS_VISIBLE);
    SetWindowPos(w, nullptr, monitor.left, monitor.top, monitor.right - monitor.left,
                 monitor.bottom - monitor.top, SWP_NOZORDER | SWP_FRAMECHANGED);
    pump();
    check(platform::window_covers_its_monitor(w), "without the title bar it counts");
    DestroyWindow(w);
}

void window_short_of_the_monitor_does_not() {
    RECT r = primary_monitor();
    // With 40 pixels left free at the bottom, the window falls short of the monitor by that strip.
    r.bottom -= 40;  // a taskbar's room
    HWND w = make_window(WS_POPUP, r);
    check(bring_to_front(w), "it is the foreground window");
    check(!platform::window_covers_its_monitor(w), "a borderless window that leaves room does not count");
    check(!platform::is_fullscreen_or_busy(), "nor holds reminders back");
    DestroyWindow(w);
}

void desktop_never_counts() {
    const RECT monitor = primary_monitor();
    HWND desktop = GetDesktopWindow();
    RECT r{};
    // The desktop window does cover the monitor, so the check below shows it is left out for some
    // reason other than its size.
    check(GetWindowRect(desktop, &r) && covers(r, monitor), "the desktop covers the monitor");
    check(!platform::window_covers_its_monitor(desktop), "the desktop window never counts");
    // GetShellWindow returns null when no shell is running, so the shell's window is only checked
    // when one exists.
    if (HWND shell = GetShellWindow())
        check(!platform::window_covers_its_monitor(shell), "nor the shell's window");
    check(!platform::window_covers_its_monitor(nullptr), "no window does not count");
}

// ---- start at sign-in --------------------------------------------------------

const wchar_t* const run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// RegGetValueW takes and returns the size in bytes, so sizeof buffer gives 4096 bytes for 2048
// wide characters. RRF_RT_REG_SZ accepts only string values. found tells "absent" apart from
// "present but empty".
std::wstring read_run_value(const wchar_t* name, bool& found) {
    wchar_t buffer[2048] = {};
    DWORD size = sizeof buffer;
    LSTATUS s = RegGetValueW(HKEY_CURRENT_USER, run_key, name, RRF_RT_REG_SZ, nullptr, buffer, &size);
    found = s == ERROR_SUCCESS;
    return found ? std::wstring(buffer) : std::wstring();
}

// Writes a string value directly, bypassing the platform code, so the tests can store forms that
// enable_autostart itself would never write.
void write_run_value(const wchar_t* name, const std::wstring& data) {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, run_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                   static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

// Uppercases in place with the system's case rules, which also handle non-ASCII letters; the
// length is given in characters.
std::wstring upper(std::wstring s) {
    CharUpperBuffW(s.data(), static_cast<DWORD>(s.size()));
    return s;
}

void run_value_round_trip_with_non_ascii_path() {
    const fs::path exe = platform::running_executable();
    const std::wstring folder = exe.parent_path().filename().wstring();
    // The expected name is the one the test script puts the executable in. The registry round trip
    // below then carries non-ASCII text.
    check(folder == L"Jos\u00e9 \u00c5ngstr\u00f6m",
          "run from the non-ASCII folder (scripts/windows_test.sh does): " + utf8(exe.wstring()));
    check(GetFileAttributesW(exe.c_str()) != INVALID_FILE_ATTRIBUTES, "the path names this very file");

    const platform::AutostartEntry entry{"com.drovane.app", "Wempo", exe};
    // Switched off first, so a value left over from an earlier or failed run cannot make the "off
    // before" check pass or fail by accident.
    platform::disable_autostart(entry);
    check(platform::is_autostart_enabled(entry) == false, "off before");
    check(platform::enable_autostart(entry).empty(), "switched on");
    bool found = false;
    const std::wstring stored = read_run_value(L"Wempo", found);
    check(found, "the Run value exists");
    // The stored form is the quoted executable path followed by " --autostart".
    check(stored == L"\"" + exe.wstring() + L"\" --autostart",
          "it holds the exact quoted path and --autostart: " + utf8(stored));
    check(platform::is_autostart_enabled(entry) == true, "reads back as on");

    // Builds the same path with forward slashes and in upper case; is_autostart_enabled is
    // expected to treat it as the same file.
    std::wstring slashed = exe.wstring();
    for (auto& c : slashed)
        if (c == L'\\') c = L'/';
    write_run_value(L"Wempo", L"\"" + upper(slashed) + L"\" --autostart");
    check(platform::is_autostart_enabled(entry) == true,
          "another letter case and forward slashes read as on");

    write_run_value(L"Wempo", L"\"C:\\Program Files\\Other\\other.exe\" --autostart");
    check(platform::is_autostart_enabled(entry) == false, "another program's path reads as off");
    // Each of the values below differs from the stored form in exactly one way, so each check
    // covers one rule of the comparison.
    write_run_value(L"Wempo", L"\"" + exe.wstring() + L"\"");
    check(platform::is_autostart_enabled(entry) == false, "a start without --autostart reads as off");
    write_run_value(L"Wempo", L"\"" + exe.wstring() + L"\" --AUTOSTART");
    check(platform::is_autostart_enabled(entry) == false, "the argument must be exactly --autostart");
    write_run_value(L"Wempo", exe.wstring() + L" --autostart");
    check(platform::is_autostart_enabled(entry) == false, "an unquoted path reads as off");

    check(platform::disable_autostart(entry).empty(), "switched off");
    read_run_value(L"Wempo", found);
    check(!found, "the Run value is gone");
    check(platform::is_autostart_enabled(entry) == false, "reads back as off");
    // Switching off when no value exists must still report no error.
    check(platform::disable_autostart(entry).empty(), "switching off again is fine");
}

// ---- environment and start-up ------------------------------------------------

void environment_and_context_thread() {
    // An existing flag is set first, so the check can tell whether prepare_environment merges its
    // switches in or replaces the variable. _putenv_s changes the C run-time environment, which is
    // what getenv reads.
    _putenv_s("QTWEBENGINE_CHROMIUM_FLAGS", "--lang=nl");
    const EnvironmentChoices choices = prepare_environment();
    const char* flags = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    check(flags != nullptr && std::string(flags).find("--lang=nl") != std::string::npos &&
              std::string(flags).find("IntensiveWakeUpThrottling") != std::string::npos,
          std::string("the web engine switches are merged in: ") + (flags ? flags : "(none)"));
    const char* quick = std::getenv("QT_QUICK_BACKEND");
    check(quick != nullptr && std::string(quick) == "software", "the software scene graph is asked for");
    check(!choices.x11_gl_turned_off, "no X11 GL choice on Windows");
    check(choices.missing_display.empty(), "Windows always has a display");

    AssetTable assets;
    // One asset path is enough for build_context_on_own_thread to build a context.
    assets.paths = {"/index.html"};
    AppContext context = build_context_on_own_thread(assets);
    check(context.config.identity.identifier == "com.drovane.app", "the context is built on its own thread");
}

// ---- the executable's resources -------------------------------------------

void executable_resources() {
    HMODULE self = GetModuleHandleW(nullptr);
    // Adds the system's large icon size to the list of sizes tried, using 32 if the metric reports
    // 0.
    const int large = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
    for (int size : {16, 32, 48, 256, large}) {
        // LoadImageW with an explicit size picks the closest image in the group. Each icon is
        // destroyed after use.
        HANDLE icon = LoadImageW(self, MAKEINTRESOURCEW(32512), IMAGE_ICON, size, size, 0);
        check(icon != nullptr, "icon group 32512 loads at " + std::to_string(size) + " px");
        if (icon) DestroyIcon(static_cast<HICON>(icon));
    }
    // Looks the group up under an explicit language, so the check fails if the resource is stored
    // under another language only.
    HRSRC group = FindResourceExW(self, MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */, MAKEINTRESOURCEW(32512),
                                  MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    check(group != nullptr, "the icon group is US English");
    if (group) {
        // GRPICONDIR: reserved, type, count, then the entries.
        const auto* dir = static_cast<const WORD*>(LockResource(LoadResource(self, group)));
        // Read as WORDs, dir[2] is the entry count that follows the reserved and type fields.
        check(dir && dir[2] == 6, "the icon group holds six images");
    }
    check(FindResourceW(self, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24) /* RT_MANIFEST */) != nullptr,
          "a manifest is embedded");

    const std::wstring exe = platform::running_executable().wstring();
    DWORD ignored = 0;
    // A size of 0 means there is no version block; the early return below then keeps the queries
    // away from an empty buffer.
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    std::vector<char> block(size);
    check(size > 0 && GetFileVersionInfoW(exe.c_str(), 0, size, block.data()), "a version block is embedded");
    if (size == 0) return;
    // Reads one string from the version block; a missing key gives an empty string, which then
    // shows in the failure message.
    auto text = [&](const wchar_t* key) {
        wchar_t* value = nullptr;
        UINT n = 0;
        std::wstring path = std::wstring(L"\\StringFileInfo\\000004b0\\") + key;
        if (!VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &n) || !value)
            return std::string();
        return utf8(value);
    };
    check(text(L"CompanyName") == "drovane", "company name: " + text(L"CompanyName"));
    check(text(L"ProductName") == "Wempo" && text(L"FileDescription") == "Wempo",
          "product name and description");
    check(text(L"FileVersion") == "1.0.0" && text(L"ProductVersion") == "1.0.0", "version texts");
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT n = 0;
    // The high word of dwFileVersionMS is the major number and the low word the minor, so
    // 0x00010000 with LS 0 means 1.0.0.0.
    check(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &n) && fixed &&
              fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0,
          "fixed file version 1.0.0.0");
}

}  // namespace

// ---- a program started to outlive us ------------------------------------

// Run as `--report-arguments <file> ...`: writes each argument after the file,
// as the C run-time split them, one per line in brackets.
int report_arguments(int argc, wchar_t** argv) {
    // argv[1] is the flag and argv[2] is the output file, so the arguments to report start at
    // index 3.
    std::string lines;
    for (int i = 3; i < argc; ++i) lines += "[" + utf8(argv[i]) + "]\n";
    const fs::path out(argv[2]);
    // Written to a ".tmp" file and renamed into place, so the parent, which polls for the output
    // file to appear, never reads a half-written file.
    spit(out.wstring() + L".tmp", lines);
    fs::rename(out.wstring() + L".tmp", out);
    return 0;
}

void started_program_gets_its_arguments_back() {
    const fs::path dir = scratch(L"start");
    const fs::path out = dir / L"arguments";
    // Covers spaces, an empty argument, trailing and inner backslashes, embedded quotes and
    // non-ASCII text, all of which the command line must quote or escape to arrive whole.
    const std::vector<std::string> args = {"--autostart",
                                           "two words",
                                           "",
                                           "back\\slash\\",
                                           "quote\"inside",
                                           "a\\\"b",
                                           "Jos\xc3\xa9 \xc3\x85ngstr\xc3\xb6m"};
    std::vector<std::string> given = {"--report-arguments", utf8(out.wstring())};
    given.insert(given.end(), args.begin(), args.end());
    check(platform::start_detached(platform::running_executable(), given).empty(), "the program starts");
    // Polls for up to 200 × 50 ms, about 10 s, for the child to write its output.
    for (int i = 0; i < 200 && !fs::exists(out); ++i) Sleep(50);
    std::string want;
    // The child prints each argument in brackets on its own line, so an empty argument shows as
    // "[]" and a split argument shows as two lines.
    for (const auto& a : args) want += "[" + a + "]\n";
    check(slurp(out) == want, "each argument comes back whole: " + slurp(out));
    check(!platform::start_detached(dir / L"missing.exe", {}).empty(), "a missing program is an error");
}

void started_program_waits_while_held() {
    const fs::path dir = scratch(L"held-start");
    const fs::path out = dir / L"arguments";
    platform::HeldProgram held;
    // start_held returns an empty string on success and fills in held with the process, its first
    // thread and its id.
    check(platform::start_held(platform::running_executable(),
                               {"--report-arguments", utf8(out.wstring()), "held"}, held)
              .empty(),
          "the program is made");
    check(held.pid > 0 && held.process && held.thread, "with its process and its first thread");
    // Half a second is time enough for a running child to write its file, so no file afterwards
    // means it has not run.
    Sleep(500);
    check(!fs::exists(out), "it does not run before it is let go");
    // After release_held the child runs and writes its output, which the loop below waits for.
    platform::release_held(held);
    for (int i = 0; i < 200 && !fs::exists(out); ++i) Sleep(50);
    check(slurp(out) == "[held]\n", "once let go it runs: " + slurp(out));
    platform::HeldProgram missing;
    // An error must come back from start_held itself, with no process handle set, rather than only
    // showing up later.
    check(!platform::start_held(dir / L"missing.exe", {}, missing).empty() && !missing.process,
          "a missing program is an error, known at once");
}

// The updater's part that is not Qt: what follows a verified download here.
void after_the_installer_started_no_second_copy_starts() {
    check(updater::platform_handover() == updater::Handover::RunInstaller,
          "a download is run as the installer");
    // The plan for what follows the handover comes from the platform's own choice, so this chain
    // is the one the Windows build would take.
    const updater::AfterHandover after = updater::after_handover(updater::platform_handover());
    check(after.stage == updater::UpdateStage::InstallerStarted, "the installer has started");
    check(after.end_program, "the program ends at once, out of the installer's way");
    const updater::RestartPlan restart = updater::plan_restart(after.stage);
    check(!restart.start_copy, "a restart asked for after that starts no copy: the installer does");
    check(restart.end_program, "and the program still ends");
    // A restart with no update under way is checked too, to show that the stage alone decides
    // whether a copy is started.
    const updater::RestartPlan plain = updater::plan_restart(updater::UpdateStage::None);
    check(plain.start_copy && !plain.from_new_tree, "a restart without an update starts the program again");
}

int main() {
    int argc = 0;
    // The command line is split with the shell's parser, which gives wide arguments without going
    // through the narrow code page.
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    // The same executable serves as the child program for the start_detached and start_held cases.
    // This branch runs before any case, so the child only reports its arguments and exits.
    if (argv && argc >= 3 && std::wstring(argv[1]) == L"--report-arguments")
        return report_arguments(argc, argv);
    run_case("roaming folder is the user's application data", roaming_folder_is_the_users_application_data);
    run_case("the older folder moves to the data folder once", older_folder_moves_once);
    run_case("settings file is written, flushed and replaced whole", settings_file_is_replaced_whole);
    run_case("replace while another handle holds the file", replace_while_another_handle_holds_the_file);
    run_case("idle time is the ticks since the last input", idle_time_is_ticks_since_last_input);
    run_case("a full-screen window counts", full_screen_window_counts);
    run_case("a window with a title bar over the whole monitor does not",
             maximised_window_with_title_bar_does_not);
    run_case("a window short of the monitor does not", window_short_of_the_monitor_does_not);
    run_case("the desktop never counts", desktop_never_counts);
    run_case("the Run value round trip with a non-ASCII path", run_value_round_trip_with_non_ascii_path);
    run_case("environment and the context thread", environment_and_context_thread);
    run_case("the executable's resources", executable_resources);
    run_case("a started program gets its arguments back", started_program_gets_its_arguments_back);
    run_case("a program started held waits until it is let go", started_program_waits_while_held);
    run_case("after the installer has started the program ends and starts no second copy",
             after_the_installer_started_no_second_copy_starts);
    // The final line counts the cases. The exit code is 0 only when no case failed, so the calling
    // script can tell the outcome without reading the output.
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
