/*
 * Converts between UTF-8 and Windows wide strings, each way in two passes: the first asks for the
 * output length, the second fills a string of that length.
 */
#pragma once
// UTF-8 to and from the system's wide text, for the Windows sources.
#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace wempo::platform {

inline std::wstring widen(const std::string& text) {
    // Returned before the API is called, so a zero length never reaches it.
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // A failed sizing also yields an empty string, indistinguishable from empty input.
    if (n <= 0) return {};
    // The length is passed explicitly, so n counts no terminator.
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

inline std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                nullptr);
    // Same rule as widen: failure gives an empty string.
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

}  // namespace wempo::platform

#endif  // _WIN32
