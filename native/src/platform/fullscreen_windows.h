#pragma once
// The window half of the Windows full-screen test, apart so that tests can ask
// it about any window, the desktop's included.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace wempo::platform {

// True when `window` is neither the desktop nor the shell's window, has no
// title bar, and covers the whole of its nearest monitor.
bool window_covers_its_monitor(HWND window);

}  // namespace wempo::platform

#endif
