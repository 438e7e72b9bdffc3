#include "shell/qt/updater.h"

namespace wempo {

UpdaterAnswer Updater::check() const {
    const std::string endpoint =
        settings_.endpoints.empty() ? std::string("(none)") : settings_.endpoints.front();
    return {false, "updater: no update available (checking " + endpoint + " is not part of this build)"};
}

UpdaterAnswer Updater::download_and_install() const {
    return {false, "updater: downloading and installing updates is not part of this build"};
}

}  // namespace wempo
