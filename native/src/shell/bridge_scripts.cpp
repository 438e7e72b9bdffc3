// The scripts that the shell puts into every page before the page's own
// scripts: the .js files in shell/bridge/, whose text the build puts into
// bridge_script_sources.h. The core bridge runs inside the shell's wrapper,
// right after the web-channel client library, so `QWebChannel` is in scope
// there; each of the other four attaches itself only when the core bridge is
// present.
#include <iterator>

#include "shell/app_context.h"
#include "shell/bridge_script_sources.h"

namespace wempo {

std::vector<std::string> bridge_script_texts() {
    return {std::begin(kBridgeScriptSources), std::end(kBridgeScriptSources)};
}

}  // namespace wempo
