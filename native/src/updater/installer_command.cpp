/*
 * Turns a downloaded installer's path and the install mode into a program and arguments: an .msi
 * runs through msiexec with /i, any other installer runs itself.
 */
#include "updater/installer_command.h"

namespace wempo::updater {

InstallerCommand installer_command(const std::string& installer, bool is_msi,
                                   const std::string& install_mode) {
    // Only the exact text "passive" adds the quiet switch; any other mode, empty included, leaves
    // it out.
    const bool passive = install_mode == "passive";
    if (is_msi) {
        InstallerCommand command{"msiexec.exe", {"/i", installer}};
        if (passive) command.arguments.push_back("/passive");
        return command;
    }
    // /R starts the program again once the installer is done.
    InstallerCommand command{installer, {}};
    if (passive) command.arguments.push_back("/P");
    command.arguments.push_back("/R");
    return command;
}

}  // namespace wempo::updater
