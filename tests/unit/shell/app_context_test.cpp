/*
 * Checks what build_app_context produces: the two window configurations, the identity, the content
 * security policy, the updater settings, the number of bridge scripts, the platform name and the
 * asset table. It also checks that merge_chromium_flags adds the program's flags to an existing
 * flag string without dropping or duplicating any of it.
 */
#include "shell/app_context.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "shell/chromium_flags.h"

namespace wempo {
namespace {

TEST(AppContext, WindowsAreMadeHiddenWithTheirOptions) {
    // The table holds only "/index.html", yet two windows are expected, so the window list does
    // not depend on which pages the table holds.
    const AppContext ctx = build_app_context(AssetTable{":/x", {"/index.html"}});
    // ASSERT stops the test before windows[0] and windows[1] could be read out of range.
    ASSERT_EQ(ctx.config.windows.size(), 2u);
    const WindowConfig& main = ctx.config.windows[0];
    const WindowConfig& popup = ctx.config.windows[1];

    // The options the shell acts on when it makes the windows.
    struct Row {
        const char* option;
        bool main_value, popup_value;
        bool main_expected, popup_expected;
    };
    const Row rows[] = {
        {"made at start", main.create_at_start, popup.create_at_start, true, true},
        {"shown when made", main.visible, popup.visible, false, false},
        {"centred", main.center, popup.center, true, false},
        {"resizable", main.resizable, popup.resizable, false, false},
        {"takes focus when made", main.focus, popup.focus, true, false},
        {"can take the focus", main.focusable, popup.focusable, true, true},
        {"frame", main.decorations, popup.decorations, true, false},
        {"shadow", main.shadow, popup.shadow, true, false},
        {"see-through", main.transparent, popup.transparent, false, true},
        {"always on top", main.always_on_top, popup.always_on_top, false, true},
        {"no taskbar button", main.skip_taskbar, popup.skip_taskbar, false, true},
        {"maximizable", main.maximizable, popup.maximizable, true, true},
        {"minimizable", main.minimizable, popup.minimizable, true, true},
        {"closable", main.closable, popup.closable, true, true},
        {"full screen when made", main.fullscreen, popup.fullscreen, false, false},
        {"maximised when made", main.maximized, popup.maximized, false, false},
        {"dropped files are the shell's", main.drag_drop, popup.drag_drop, true, true},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.main_value, r.main_expected) << "main: " << r.option;
        EXPECT_EQ(r.popup_value, r.popup_expected) << "popup: " << r.option;
    }
    EXPECT_EQ(main.label, "main");
    // The page is given without the leading slash that the asset table's paths carry.
    EXPECT_EQ(main.page, "index.html");
    EXPECT_EQ(main.title, "Wempo");
    EXPECT_EQ(main.width, 1050);
    EXPECT_EQ(main.height, 640);
    EXPECT_EQ(popup.label, "popup");
    EXPECT_EQ(popup.page, "popup.html");
    EXPECT_EQ(popup.title, "");
    EXPECT_EQ(popup.width, 336);
    EXPECT_EQ(popup.height, 106);
}

TEST(AppContext, IdentityPolicyAndSettings) {
    const AppContext ctx = build_app_context(AssetTable{":/x", {"/index.html", "/popup.html"}});
    EXPECT_EQ(ctx.config.identity.product_name, "Wempo");
    EXPECT_EQ(ctx.config.identity.version, "1.0.0");
    // Three dot-separated labels, the last "app".
    const std::string& id = ctx.config.identity.identifier;
    // With exactly two dots, rfind finds the last one. For example, "a.b.app" leaves "app" after
    // it.
    ASSERT_EQ(std::count(id.begin(), id.end(), '.'), 2) << id;
    EXPECT_EQ(id.substr(id.rfind('.') + 1), "app");

    // Compared as one exact string, so reordering the directives fails the test.
    EXPECT_EQ(ctx.config.security_policy,
              "default-src 'self'; img-src 'self' data:; font-src 'self'; media-src 'self'; "
              "style-src 'self' 'unsafe-inline'; script-src 'self'; connect-src 'self'");
    EXPECT_TRUE(ctx.config.global_bridge);
    ASSERT_EQ(ctx.config.updater.endpoints.size(), 1u);
    const std::string& endpoint = ctx.config.updater.endpoints[0];
    EXPECT_EQ(endpoint.rfind("https://", 0), 0u);
    // 12 is the length of "/latest.json", so this compares the last 12 characters. An endpoint
    // shorter than that makes substr throw.
    EXPECT_EQ(endpoint.substr(endpoint.size() - 12), "/latest.json");
    // Only the key's length is checked, not its content.
    EXPECT_EQ(ctx.config.updater.public_key.size(), 152u);
    EXPECT_EQ(ctx.config.updater.windows_install_mode, "passive");
    EXPECT_EQ(ctx.bridge_scripts.size(), 5u);
    // What the core bridge tells the pages of the system, for their system-specific texts.
#ifdef _WIN32
    EXPECT_EQ(ctx.platform, "windows");
#else
    EXPECT_EQ(ctx.platform, "linux");
#endif
    // The table is moved in unchanged.
    EXPECT_EQ(ctx.assets.paths, (std::set<std::string>{"/index.html", "/popup.html"}));
}

// From the cases: existing flags keep their place and order, and missing ones are appended in a
// fixed order. A --disable-features list gets our feature added with a comma, a value already
// given is kept, and a flag already present is not repeated.
TEST(ChromiumFlags, AddOursWithoutLosingTheEnvironments) {
    struct Case {
        const char* existing;
        const char* merged;
    };
    // In the third case, "Foo" becomes "Foo,IntensiveWakeUpThrottling" and the limits 3 and 2
    // stay. Only --process-per-site and --no-unsandboxed-zygote are appended.
    const Case cases[] = {
        {"",
         "--disable-features=IntensiveWakeUpThrottling --renderer-process-limit=1 --process-per-site "
         "--no-unsandboxed-zygote --num-raster-threads=1"},
        {"--disable-gpu",
         "--disable-gpu --disable-features=IntensiveWakeUpThrottling --renderer-process-limit=1 "
         "--process-per-site --no-unsandboxed-zygote --num-raster-threads=1"},
        {"--disable-features=Foo --renderer-process-limit=3 --num-raster-threads=2",
         "--disable-features=Foo,IntensiveWakeUpThrottling --renderer-process-limit=3 --num-raster-threads=2 "
         "--process-per-site --no-unsandboxed-zygote"},
        {"--disable-features=IntensiveWakeUpThrottling --process-per-site --renderer-process-limit=1 "
         "--num-raster-threads=1",
         "--disable-features=IntensiveWakeUpThrottling --process-per-site --renderer-process-limit=1 "
         "--num-raster-threads=1 --no-unsandboxed-zygote"},
        {"--no-unsandboxed-zygote --disable-gpu",
         "--no-unsandboxed-zygote --disable-gpu --disable-features=IntensiveWakeUpThrottling "
         "--renderer-process-limit=1 --process-per-site --num-raster-threads=1"},
    };
    for (const auto& c : cases) EXPECT_EQ(merge_chromium_flags(c.existing), c.merged) << c.existing;
}

}  // namespace
}  // namespace wempo
