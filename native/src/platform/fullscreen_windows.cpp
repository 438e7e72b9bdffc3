// Full-screen, presentation or busy test on Windows.
#ifdef _WIN32

// windows.h must come first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include "platform/fullscreen_windows.h"

#include "platform/platform.h"

#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#pragma comment(lib, "user32.lib")
#endif

namespace wempo::platform {

namespace {

bool notification_state_is_busy() {
    QUERY_USER_NOTIFICATION_STATE state{};
    if (FAILED(SHQueryUserNotificationState(&state))) return false;
    switch (static_cast<int>(state)) {
        case 2:  // QUNS_BUSY
        case 3:  // QUNS_RUNNING_D3D_FULL_SCREEN
        case 4:  // QUNS_PRESENTATION_MODE
        case 7:  // QUNS_APP
            return true;
        default:
            return false;
    }
}

}  // namespace

bool window_covers_its_monitor(HWND window) {
    if (window == nullptr || window == GetShellWindow() || window == GetDesktopWindow()) return false;

    // A window with a title bar never counts, however large it is.
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    if ((static_cast<DWORD>(style) & WS_CAPTION) == WS_CAPTION) return false;

    RECT rect{};
    if (!GetWindowRect(window, &rect)) return false;

    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (monitor == nullptr) return false;
    MONITORINFO info{};
    info.cbSize = sizeof(MONITORINFO);  // 40
    if (!GetMonitorInfoW(monitor, &info)) return false;

    return rect.left <= info.rcMonitor.left && rect.top <= info.rcMonitor.top &&
           rect.right >= info.rcMonitor.right && rect.bottom >= info.rcMonitor.bottom;
}

bool is_fullscreen_or_busy() {
    if (notification_state_is_busy()) return true;
    return window_covers_its_monitor(GetForegroundWindow());
}

}  // namespace wempo::platform

#endif
