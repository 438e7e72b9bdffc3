#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

#include "platform/instance_lock.h"

namespace wempo::platform {

namespace {

std::string system_text(DWORD code) { return "system error " + std::to_string(code); }

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& path, std::chrono::milliseconds wait) {
    // A file opened without sharing is the lock; another start waits for it.
    // The user's own temporary folder holds it, out of other users' reach.
    // A file about to be deleted by its last holder refuses access for a moment.
    const auto attempts = wait.count() / 20;
    for (long long attempt = 0;; ++attempt) {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            handle_ = reinterpret_cast<std::intptr_t>(h);
            return;
        }
        const DWORD err = GetLastError();
        if (err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED) {
            error_ = "cannot open the lock file: " + system_text(err);
            return;
        }
        if (attempt >= attempts) {
            error_ = "another start of the program has held the lock file for " +
                     std::to_string(std::chrono::duration_cast<std::chrono::seconds>(wait).count()) + " s";
            return;
        }
        Sleep(20);
    }
}

InstanceLock::~InstanceLock() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

}  // namespace wempo::platform
