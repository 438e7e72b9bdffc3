/*
 * Checks where the per-user configuration folder is looked up: an absolute XDG_CONFIG_HOME wins,
 * else HOME with .config appended, else nothing. Each case sets both variables through a scoped
 * guard that puts back the earlier value, so later cases and tests see the environment unchanged.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/platform.h"

namespace wempo {
namespace {

// Sets or clears one environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string before setenv runs, since setenv may invalidate
        // the pointer that getenv returned.
        if (const char* old = getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvVar() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(RoamingFolder, ConfigHomeElseHomeConfigElseNone) {
    struct Case {
        const char* xdg;
        const char* home;
        std::optional<std::filesystem::path> expected;
    };
    // An empty or relative XDG_CONFIG_HOME falls through to HOME, as an unset one does; with both
    // unset or empty the result is nullopt.
    const Case cases[] = {
        {"/x/conf", "/home/u", std::filesystem::path("/x/conf")},
        {nullptr, "/home/u", std::filesystem::path("/home/u/.config")},
        {"", "/home/u", std::filesystem::path("/home/u/.config")},
        {"relative/conf", "/home/u", std::filesystem::path("/home/u/.config")},
        {"/x/conf", nullptr, std::filesystem::path("/x/conf")},
        {nullptr, nullptr, std::nullopt},
        {"", "", std::nullopt},
    };
    for (const auto& c : cases) {
        EnvVar xdg("XDG_CONFIG_HOME", c.xdg);
        EnvVar home("HOME", c.home);
        EXPECT_EQ(platform::roaming_app_data_folder(), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
}  // namespace wempo
