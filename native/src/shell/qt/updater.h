#pragma once
// The updater as the settings page reaches it. It holds the endpoint and key
// of the application context; checking and installing arrive with their own
// work, so until then it says plainly that it cannot.
#include <string>

#include "config/app_context.h"

namespace wempo {

struct UpdaterAnswer {
    bool ok = false;
    std::string json_or_error;  // the reply's JSON text, or the error text
};

class Updater {
public:
    explicit Updater(UpdaterSettings settings) : settings_(std::move(settings)) {}
    const UpdaterSettings& settings() const { return settings_; }

    UpdaterAnswer check() const;
    UpdaterAnswer download_and_install() const;

private:
    UpdaterSettings settings_;
};

}  // namespace wempo
