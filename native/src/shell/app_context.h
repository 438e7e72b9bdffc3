#pragma once
// Everything the desktop shell needs before it can open a window, fixed when
// the program is built. Plain data: the Qt shell reads every field of it.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/capabilities.h"

namespace wempo {

struct Identity {
    std::string product_name;
    std::string version;
    std::string identifier;
};

// The program's name, version and identifier, as the context carries them;
// known before the context is built.
Identity app_identity();

struct WindowConfig {
    std::string label;
    std::string page;  // below the application's own origin
    std::string title;
    double width = 0;
    double height = 0;
    bool create_at_start = true;
    bool visible = false;
    bool center = false;
    bool resizable = false;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool fullscreen = false;
    bool maximized = false;
    bool focus = true;  // takes the keyboard focus when made
    bool focusable = true;
    bool decorations = true;
    bool shadow = true;
    bool transparent = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool drag_drop = true;  // a dropped file is the shell's, not the page's to open
};

struct UpdaterSettings {
    std::vector<std::string> endpoints;
    std::string public_key;  // Base64 of a minisign public key (comment + key line)
    std::string windows_install_mode;
};

struct Configuration {
    Identity identity;
    std::vector<WindowConfig> windows;
    std::string security_policy;
    bool global_bridge = true;  // the bridge scripts run in every page
    UpdaterSettings updater;
};

// The compiled-in asset table as the shell sees it: where its entries live
// in the executable's resources and the set of their paths ("/index.html").
struct AssetTable {
    std::string resource_root;
    std::set<std::string> paths;
};

// The application icon: the resource paths of its images. Loading them is the
// shell's job, which leaves the choice of size to the system; an empty list
// means no icon.
struct WindowIcon {
    std::vector<std::string> resources;
};

struct AppContext {
    Configuration config;
    AssetTable assets;
    std::optional<WindowIcon> default_window_icon;
    CapabilityTable capabilities;
    std::vector<std::string> bridge_scripts;
    // The system the program is built for, "linux" or "windows": the core
    // bridge tells the pages, whose few system-specific texts depend on it.
    std::string platform;
};

// The origin under which the shell serves the pages.
inline constexpr const char* kAppScheme = "wempo";
inline constexpr const char* kAppHost = "localhost";
std::string app_origin();

std::string security_policy_text();
WindowConfig main_window_config();
WindowConfig popup_window_config();

// Five scripts, in the order they run: the core bridge, then the autostart,
// URL opener, process-control and updater additions (shell/bridge/*.js).
std::vector<std::string> bridge_script_texts();

AppContext build_app_context(AssetTable assets);
AppContext context_thread_body(AssetTable assets);

}  // namespace wempo
