#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shell/app_context.h"
#include "temp_folder.h"

namespace wempo {
namespace {

// The program carries each bridge file as it stands, less the `//` lines it
// opens with, in the order the scripts run.
TEST(BridgeScripts, AreTheBridgeFilesInTheirOrder) {
    const std::filesystem::path folder = std::filesystem::path(WEMPO_SOURCE_DIR) / "native/src/shell/bridge";
    const char* const names[] = {"core", "autostart", "opener", "process", "updater"};
    const std::vector<std::string> scripts = bridge_script_texts();
    ASSERT_EQ(scripts.size(), std::size(names));
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        std::string text = testing::read_bytes(folder / (std::string(names[i]) + ".js"));
        while (text.rfind("//", 0) == 0) text.erase(0, text.find('\n') + 1);
        EXPECT_EQ(scripts[i], text) << names[i] << ".js";
    }
}

}  // namespace
}  // namespace wempo
