#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/wide_text_windows.h"

namespace wempo::platform {

namespace {

// One argument as the C run-time's command-line reader splits it back:
// quoted when it holds blanks or quotes, with the backslashes before a quote
// (and before the closing quote) doubled.
std::wstring quoted(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
        else out.append(backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

}  // namespace

std::string start_detached(const std::filesystem::path& executable,
                           const std::vector<std::string>& arguments) {
    std::wstring line = quoted(executable.wstring());
    for (const auto& a : arguments) line += L" " + quoted(widen(a));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    // No handle of this process is passed on.
    if (!CreateProcessW(executable.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup,
                        &info))
        return "cannot start " + narrow(executable.wstring()) + ": error " + std::to_string(GetLastError());
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return {};
}

}  // namespace wempo::platform

#endif  // _WIN32
