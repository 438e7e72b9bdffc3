#pragma once
// Builds the application context on a thread of its own with an 8 MiB stack
// and waits for it. Ends the process with code 101 when that fails.
#include "shell/app_context.h"

namespace wempo {

inline constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;

AppContext build_context_on_own_thread(AssetTable assets);

}  // namespace wempo
