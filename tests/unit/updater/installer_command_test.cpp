/*
 * Checks how installer_command builds the command for a downloaded Windows installer. An .msi runs
 * through msiexec.exe with /i, and any other file is run directly with /R. Only the exact mode
 * text "passive" adds the unattended switch (/passive or /P), so "Passive" and an empty mode add
 * none.
 */
#include "updater/installer_command.h"

#include <gtest/gtest.h>

namespace wempo::updater {
namespace {

TEST(InstallerCommand, TheInstallModeDecidesTheUnattendedSwitch) {
    using Args = std::vector<std::string>;
    struct Case {
        bool is_msi;
        const char* mode;
        const char* program;
        Args arguments;
    };
    // The path holds a non-ASCII character and must come through unchanged as an argument or as
    // the program.
    const std::string file = "C:\\Users\\José\\AppData\\Local\\Temp\\wempo-update.msi";
    const Case cases[] = {
        {true, "passive", "msiexec.exe", {"/i", file, "/passive"}},
        {true, "", "msiexec.exe", {"/i", file}},
        {true, "Passive", "msiexec.exe", {"/i", file}},
        {false, "passive", file.c_str(), {"/P", "/R"}},
        {false, "", file.c_str(), {"/R"}},
    };
    for (const auto& c : cases) {
        const InstallerCommand command = installer_command(file, c.is_msi, c.mode);
        EXPECT_EQ(command.program, c.program) << c.is_msi << " " << c.mode;
        EXPECT_EQ(command.arguments, c.arguments) << c.is_msi << " " << c.mode;
    }
}

}  // namespace
}  // namespace wempo::updater
