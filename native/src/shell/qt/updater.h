#pragma once
// The updater as the settings page reaches it: fetches the release manifest
// from the configured endpoint, offers a newer version, downloads its artifact
// next to the install target, checks its minisign signature against the
// compiled-in key and only then installs it. Runs on the main thread; every
// request has a stall limit, an overall limit and a size limit.
#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/app_context.h"
#include "updater/manifest.h"

class QNetworkAccessManager;

namespace wempo {

class Updater : public QObject {
public:
    // ok and the reply's JSON text, or not ok and the error text.
    using Done = std::function<void(bool ok, const std::string& text)>;
    // One download report as JSON: Started, Progress or Finished.
    using Report = std::function<void(const std::string& json)>;

    Updater(UpdaterSettings settings, std::string current_version);
    ~Updater() override;
    const UpdaterSettings& settings() const { return settings_; }

    void check(Done done);
    // Installs the offer of the last check, named by its version.
    void download_and_install(const std::string& offer_version, Report report, Done done);
    // The program to start after an install: the new tree's executable.
    std::optional<std::string> relaunch_executable() const { return relaunch_; }

private:
    QNetworkAccessManager& net();

    UpdaterSettings settings_;
    std::string current_version_;
    std::unique_ptr<QNetworkAccessManager> net_;
    std::optional<updater::Release> offer_;
    bool installing_ = false;
    std::optional<std::string> relaunch_;
};

}  // namespace wempo
