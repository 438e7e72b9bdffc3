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
        if (c == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

std::string start(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                  DWORD flags, PROCESS_INFORMATION& info) {
    std::wstring line = quoted(executable.wstring());
    for (const auto& a : arguments) line += L" " + quoted(widen(a));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // No handle of this process is passed on.
    if (!CreateProcessW(executable.c_str(), line.data(), nullptr, nullptr, FALSE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NEW_PROCESS_GROUP | flags, nullptr, nullptr,
                        &startup, &info))
        return "cannot start " + narrow(executable.wstring()) + ": error " + std::to_string(GetLastError());
    return {};
}

}  // namespace

std::string start_detached(const std::filesystem::path& executable,
                           const std::vector<std::string>& arguments) {
    PROCESS_INFORMATION info{};
    const std::string error = start(executable, arguments, 0, info);
    if (!error.empty()) return error;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return {};
}

std::string start_held(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                       HeldProgram& held) {
    PROCESS_INFORMATION info{};
    // Made, loaded and suspended before its first instruction.
    const std::string error = start(executable, arguments, CREATE_SUSPENDED, info);
    if (!error.empty()) return error;
    held.pid = info.dwProcessId;
    held.process = info.hProcess;
    held.thread = info.hThread;
    return {};
}

void release_held(HeldProgram& held) {
    if (held.thread) {
        ResumeThread(static_cast<HANDLE>(held.thread));
        CloseHandle(static_cast<HANDLE>(held.thread));
    }
    if (held.process) CloseHandle(static_cast<HANDLE>(held.process));
    held.thread = held.process = nullptr;
}

// A held program here is suspended by the system; there is no gate to pass.
void pass_start_gate() {}

}  // namespace wempo::platform

#endif  // _WIN32
