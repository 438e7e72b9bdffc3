#pragma once
// How a verified Windows installer is started in the configured install mode:
// an .msi through msiexec, any other installer directly. "passive" shows the
// installer's progress and asks nothing; another mode leaves out that switch,
// so the installer shows its own dialogs.
#include <string>
#include <vector>

namespace wempo::updater {

struct InstallerCommand {
    std::string program;
    std::vector<std::string> arguments;
};

// `installer` is the downloaded file's path in the system's own form.
InstallerCommand installer_command(const std::string& installer, bool is_msi,
                                   const std::string& install_mode);

}  // namespace wempo::updater
