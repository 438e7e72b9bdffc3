#include "shell/app_context.h"

#include <utility>

#include "release/release_settings.h"

namespace wempo {
namespace {

// The endpoint and the counterpart of the key that signs the releases come
// from the build settings (minisign public key file, Base64 as a whole).
UpdaterSettings make_updater_settings() {
    return {{release::update_endpoint()}, release::update_public_key(), "passive"};
}

}  // namespace

Identity app_identity() { return {"Wempo", release::version(), "com.drovane.app"}; }

std::string app_origin() { return std::string(kAppScheme) + "://" + kAppHost; }

std::string security_policy_text() {
    // The bridge talks over the web channel, not over a loopback HTTP port, so
    // the connect directive names no IPC origin beside the page's own.
    const char* const directives[] = {
        "default-src 'self'",
        "img-src 'self' data:",
        "font-src 'self'",
        "media-src 'self'",
        "style-src 'self' 'unsafe-inline'",
        "script-src 'self'",
        "connect-src 'self'",
    };
    std::string out;
    for (const char* d : directives) {
        if (!out.empty()) out += "; ";
        out += d;
    }
    return out;
}

WindowConfig main_window_config() {
    WindowConfig w;
    w.label = "main";
    w.page = "index.html";
    w.title = "Wempo";
    w.width = 1050;
    w.height = 640;
    w.center = true;
    return w;
}

WindowConfig popup_window_config() {
    WindowConfig w;
    w.label = "popup";
    w.page = "popup.html";
    w.title = "";
    w.width = 336;
    w.height = 106;
    w.focus = false;
    w.decorations = false;
    w.shadow = false;
    w.transparent = true;
    w.always_on_top = true;
    w.skip_taskbar = true;
    return w;
}

AppContext build_app_context(AssetTable assets) {
    AppContext ctx;
    Configuration& c = ctx.config;
    c.identity = app_identity();
    c.windows = {main_window_config(), popup_window_config()};
    c.security_policy = security_policy_text();
    c.updater = make_updater_settings();
    ctx.assets = std::move(assets);
    // The executable's application icon: six sizes from 16 to 256 pixels.
    ctx.default_window_icon = WindowIcon{{":/wempo/icon/icon.ico"}};
    ctx.capabilities = build_capability_table();
    ctx.bridge_scripts = bridge_script_texts();
#ifdef _WIN32
    ctx.platform = "windows";
#else
    ctx.platform = "linux";
#endif
    return ctx;
}

AppContext context_thread_body(AssetTable assets) { return build_app_context(std::move(assets)); }

}  // namespace wempo
