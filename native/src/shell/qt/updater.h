#pragma once
// The updater as the settings page reaches it: fetches the release manifest
// from the configured endpoint, offers a newer version whose signature names
// it, downloads its artifact next to the install target, and then checks the
// minisign signature against the compiled-in key and installs it. The file is
// written, checked and unpacked on a worker thread, so the window, the tray
// and the page go on meanwhile. Every request has a stall limit, an overall
// limit and a size limit.
#include <QObject>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/app_context.h"
#include "updater/handover.h"
#include "updater/install_tree.h"
#include "updater/manifest.h"
#include "updater/version.h"

class QNetworkAccessManager;

namespace wempo {

class Updater : public QObject {
public:
    // ok and the reply's JSON text, or not ok and the error text.
    using Done = std::function<void(bool ok, const std::string& text)>;
    // One download report as JSON: Started, Progress or Finished.
    using Report = std::function<void(const std::string& json)>;

    // An install tree swapped in, with the old tree kept beside it.
    struct Installed {
        std::filesystem::path executable;
        std::filesystem::path root;
        std::filesystem::path kept;
    };

    // What the worker thread found: the download verified (and, with a tree
    // to swap, installed), or why not.
    struct Verified {
        std::string error;
        updater::InstallResult installed;
    };

    // `executable`: the program's path as it was started, read once at start:
    // after a swap the running program's own file is in the kept tree.
    Updater(UpdaterSettings settings, std::string current_version, std::filesystem::path executable);
    ~Updater() override;
    const UpdaterSettings& settings() const { return settings_; }

    void check(Done done);
    // Installs the offer of the last check, named by its version.
    void download_and_install(const std::string& offer_version, Report report, Done done);

    // What a restart does now, and the tree it starts from after an install.
    updater::RestartPlan restart_plan() const { return updater::plan_restart(stage_); }
    std::optional<Installed> installed() const { return installed_; }
    // The new tree cannot be started: the old one goes back, and the offer
    // can be tried again. The text for the page.
    std::string undo_install(const std::string& why);

    // At start, beside an install tree this program may update: what a copy
    // that ended too early left over, and a kept tree the tree in place no
    // longer needs.
    void remove_leftovers();
    // This copy has started and shown its page: its tree is confirmed, and
    // the tree kept from before an update is not needed any more.
    void confirm_started();

private:
    QNetworkAccessManager& net();

    UpdaterSettings settings_;
    std::string current_version_;
    // The tree this program runs from, found once at start.
    updater::InstallTarget target_;
    std::optional<updater::Version> current_;  // none when the version text is not one
    std::unique_ptr<QNetworkAccessManager> net_;
    std::optional<updater::Release> offer_;
    bool installing_ = false;
    // What follows the worker's check, on this thread.
    std::function<void(const Verified&)> after_verify_;
    updater::UpdateStage stage_ = updater::UpdateStage::None;
    std::optional<Installed> installed_;
    std::optional<updater::Release> installed_release_;
};

}  // namespace wempo
