// Start at sign-in through the per-user Run value:
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run, named after the program,
// holding the quoted executable path and " --autostart".
#ifdef _WIN32

#include <windows.h>

#include <cwchar>
#include <string>

#include "platform/platform.h"
#include "platform/wide_text_windows.h"

namespace wempo::platform {

namespace {

const wchar_t* const run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string error_text(const char* what, LSTATUS status) {
    wchar_t* buffer = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(status), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string message;
    if (n > 0 && buffer) {
        message = narrow(std::wstring(buffer, n));
        while (!message.empty() &&
               (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
            message.pop_back();
    }
    if (buffer) LocalFree(buffer);
    if (message.empty()) message = "error " + std::to_string(static_cast<long>(status));
    return std::string(what) + ": " + message;
}

// The Run data: the path in double quotes, so spaces in it never split it;
// a path cannot hold a double quote on this system, and one that does is refused.
bool run_data(const AutostartEntry& entry, std::wstring& data) {
    std::wstring path = entry.executable.wstring();
    if (path.empty() || path.find(L'"') != std::wstring::npos) return false;
    data = L"\"" + path + L"\" --autostart";
    return true;
}

// Windows paths ignore letter case and take either separator, so a value that
// names this program as "c:/users/..." still starts it. The argument after
// the path is read by the program itself, so it must match exactly.
bool same_run_data(const std::wstring& stored, const std::wstring& wanted) {
    const std::wstring tail = L"\" --autostart";
    auto path_of = [&](const std::wstring& data, std::wstring& path) {
        if (data.size() < 1 + tail.size() || data.front() != L'"' ||
            data.compare(data.size() - tail.size(), tail.size(), tail) != 0)
            return false;
        path = data.substr(1, data.size() - 1 - tail.size());
        for (wchar_t& c : path)
            if (c == L'/') c = L'\\';
        return path.size() <= 0x7fffffff;
    };
    std::wstring a, b;
    if (!path_of(stored, a) || !path_of(wanted, b)) return false;
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()),
                                TRUE) == CSTR_EQUAL;
}

}  // namespace

std::string enable_autostart(const AutostartEntry& entry) {
    std::wstring data;
    if (!run_data(entry, data)) return "the program path cannot be written to the Run value";
    std::wstring name = widen(entry.app_name);
    if (name.empty()) return "the program has no name for the Run value";
    HKEY key = nullptr;
    LSTATUS status =
        RegCreateKeyExW(HKEY_CURRENT_USER, run_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return error_text("cannot open the Run key", status);
    status = RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                            static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return error_text("cannot write the Run value", status);
    return {};
}

std::string disable_autostart(const AutostartEntry& entry) {
    std::wstring name = widen(entry.app_name);
    if (name.empty()) return "the program has no name for the Run value";
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_CURRENT_USER, run_key, 0, KEY_SET_VALUE, &key);
    if (status == ERROR_FILE_NOT_FOUND) return {};
    if (status != ERROR_SUCCESS) return error_text("cannot open the Run key", status);
    status = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return error_text("cannot remove the Run value", status);
    return {};
}

std::optional<bool> is_autostart_enabled(const AutostartEntry& entry) {
    std::wstring name = widen(entry.app_name);
    if (name.empty()) return std::nullopt;
    DWORD size = 0;
    LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, run_key, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) return std::nullopt;
    std::wstring stored(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(stored.size() * sizeof(wchar_t));
    status =
        RegGetValueW(HKEY_CURRENT_USER, run_key, name.c_str(), RRF_RT_REG_SZ, nullptr, stored.data(), &size);
    if (status == ERROR_FILE_NOT_FOUND) return false;
    if (status != ERROR_SUCCESS) return std::nullopt;
    stored.resize(wcsnlen(stored.c_str(), stored.size()));
    // On only when the value starts this program, as it is now, with "--autostart".
    std::wstring wanted;
    if (!run_data(entry, wanted)) return false;
    return same_run_data(stored, wanted);
}

}  // namespace wempo::platform

#endif  // _WIN32
