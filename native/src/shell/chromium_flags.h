#pragma once
// The web engine switches the program sets, merged into whatever the
// environment already asks for.
#include <string>

namespace wempo {

// Our switches added to `existing` (QTWEBENGINE_CHROMIUM_FLAGS). A feature
// list the environment already disables is extended, never replaced, since
// the engine reads only one --disable-features switch.
std::string merge_chromium_flags(const std::string& existing);

}  // namespace wempo
