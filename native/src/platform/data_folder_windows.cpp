#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// windows.h first: the shell headers rely on its types.
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/platform.h"

#ifdef _MSC_VER
#pragma comment(lib, "shell32.lib")
#pragma comment(lib, "ole32.lib")
#endif

namespace wempo::platform {

std::optional<std::filesystem::path> roaming_app_data_folder() {
    PWSTR raw = nullptr;
    HRESULT hr = SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &raw);
    std::optional<std::filesystem::path> result;
    if (SUCCEEDED(hr) && raw != nullptr) result = std::filesystem::path(std::wstring(raw));
    // The buffer is ours to free even when the call failed.
    CoTaskMemFree(raw);
    return result;
}

}  // namespace wempo::platform
