#include "shell/qt/qt_shell.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#ifndef _WIN32
#include <unistd.h>

#include "platform/end_signal_watch.h"
#endif

#include "core/error_line.h"
#include "platform/platform.h"
#include "shell/capabilities.h"
#include "shell/qt/accessibility.h"
#include "shell/qt/app_page.h"
#include "shell/qt/asset_scheme.h"
#include "shell/qt/end_signals.h"
#include "shell/qt/main_thread.h"
#include "shell/qt/page_bridge.h"
#include "shell/qt/single_instance.h"
#include "shell/qt/web_window.h"
#include "updater/relaunch_watch.h"
#include "updater/start_watch.h"

namespace wempo {
namespace {

std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Settles a page's promise once, from whichever thread the command answers on.
class BridgeReply final : public CommandReply {
public:
    BridgeReply(QObject* main_thread_owner, PageBridge* bridge, int id)
        : owner_(main_thread_owner), bridge_(bridge), id_(id) {}
    ~BridgeReply() override {
        if (!settled_.exchange(true)) send(false, "the command ended without a reply");
    }
    void resolve(nlohmann::json value) override {
        if (!settled_.exchange(true)) send(true, json_text(value));
    }
    void reject(std::string error) override {
        if (!settled_.exchange(true)) send(false, std::move(error));
    }

private:
    void send(bool ok, std::string text) {
        QPointer<PageBridge> bridge = bridge_;
        const int id = id_;
        run_on(owner_, [bridge, id, ok, text = std::move(text)] {
            if (bridge) bridge->answer(id, ok, text);
        });
    }

    QObject* owner_;
    QPointer<PageBridge> bridge_;
    int id_;
    std::atomic<bool> settled_{false};
};

// Tells the end signals' watch that the ending moves on.
void going_on(const char* doing) {
#ifndef _WIN32
    platform::ending_goes_on(doing);
#else
    (void)doing;
#endif
}

// Once the profile is gone the engine closes its storage databases on its own
// threads, writing out what the pages stored last (local storage is otherwise
// written only seconds to a minute after a change). The process must not end
// before that. It waits as long as the engine moves on (a file written, one
// opened or closed), which a slow disk or a busy machine can make seconds, up
// to a bound within the end signals' watch's; where the system cannot tell,
// it gets a short fixed time.
void wait_for_storage_closed(const std::filesystem::path& folder) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    constexpr auto kStill = 2500ms;
    constexpr auto kLongest = 8s;
    const Clock::time_point start = Clock::now();
    Clock::time_point moved = start;
    std::optional<std::vector<platform::OpenFile>> seen;
    for (;;) {
        std::optional<std::vector<platform::OpenFile>> open = platform::files_open_in(folder);
        if (!open) {
            std::this_thread::sleep_for(250ms);
            return;
        }
        if (open->empty()) return;
        const Clock::time_point now = Clock::now();
        if (open != seen) {
            seen = std::move(open);
            moved = now;
            going_on("writing the pages' storage");
        }
        const bool still = now - moved >= kStill;
        if (still || now - start >= kLongest) {
            const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
            std::fprintf(
                stderr,
                "the web engine's storage was still open %lld.%lld s after its profile was deleted, %s: "
                "what the pages stored last may be lost\n",
                static_cast<long long>(after / 1000), static_cast<long long>(after % 1000 / 100),
                still ? "with nothing written for 2.5 s" : "still being written");
            return;
        }
        std::this_thread::sleep_for(5ms);
    }
}

// The entry names the program where it was started from: after an update's
// swap that is the new program, while this one's own file is in the kept
// tree, which goes.
platform::AutostartEntry autostart_entry(const AppContext& context, const std::filesystem::path& executable) {
    return {context.config.identity.identifier, context.config.identity.product_name, executable};
}

}  // namespace

QtShell::QtShell(AppContext context, Registrations registrations, std::vector<std::string> arguments,
                 std::filesystem::path executable)
    : context_(std::move(context)),
      registrations_(std::move(registrations)),
      arguments_(std::move(arguments)),
      executable_(std::move(executable)),
      updater_(context_.config.updater, context_.config.identity.version, executable_) {}

QtShell::~QtShell() = default;

std::string QtShell::build(bool& handed_over) {
    handed_over = false;
    // The single instance comes first: a second copy must show nothing.
    single_instance_ = new SingleInstance(context_.config.identity.identifier, this);
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    const std::string claim_error = single_instance_->claim(
        arguments_, cwd,
        [this](const std::vector<std::string>& args, const std::filesystem::path& folder) {
            // A copy that is ending, or has no settings window, shows the
            // later start nothing; that start says so.
            if (!find_window("main")) return false;
            if (registrations_.on_second_instance) registrations_.on_second_instance(*this, args, folder);
            return true;
        },
        handed_over);
    // A copy that cannot answer later starts must not run: a second one would
    // then run beside it, each overwriting the other's settings.
    if (!claim_error.empty()) return claim_error;
    if (handed_over) return {};
    socket_file_ = QFile::encodeName(single_instance_->socket_path()).toStdString();
    listening_.store(true);
    // Asked by the system to end (logout, `kill`), the running copy ends as
    // its tray's Quit ends it: cleanly, with exit code 0.
    if (const std::string error = end_on_signals(this, [this] { exit_app(0); }); !error.empty())
        write_error_line(error + "; a signal to end ends Wempo at once");
    // Only the running copy: an update of its own may be under way later.
    updater_.remove_leftovers();

    if (context_.assets.paths.count("/index.html") == 0) return "the asset table has no /index.html";

    if (context_.default_window_icon) {
        QIcon icon;
        for (const auto& resource : context_.default_window_icon->resources)
            icon.addFile(QString::fromStdString(resource));
        // An icon that cannot be loaded leaves the windows and the tray without one.
        if (!icon.availableSizes().isEmpty()) default_icon_ = icon;
    }

    QFile channel_client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!channel_client.open(QIODevice::ReadOnly)) return "cannot read the web channel client library";
    // The core bridge runs right after the channel client, in one scope with it,
    // and is handed the system the program is built for.
    QString bridge_source = QStringLiteral("(function (platform) {\n") +
                            QString::fromUtf8(channel_client.readAll()) + QStringLiteral("\n");
    for (std::size_t i = 0; i < context_.bridge_scripts.size(); ++i) {
        bridge_source += QString::fromStdString(context_.bridge_scripts[i]);
        if (i == 0)
            bridge_source +=
                QStringLiteral("\n})(%1);\n").arg(QString::fromStdString(json_text(context_.platform)));
    }
    bridge_source_ = bridge_source;

    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    profile_ = new QWebEngineProfile(QStringLiteral("pages"), this);
    profile_->setPersistentStoragePath(data + QStringLiteral("/webview"));
    profile_->setCachePath(data + QStringLiteral("/webview-cache"));
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setSpellCheckEnabled(false);
    scheme_handler_ = new AssetSchemeHandler(context_.assets, context_.config.security_policy, this);
    profile_->installUrlSchemeHandler(QByteArray(kAppScheme), scheme_handler_);

    install_accessibility();
    for (const auto& config : context_.config.windows) {
        if (config.create_at_start) make_window(config);
    }
    load_next_page();
    return {};
}

void QtShell::make_window(const WindowConfig& config) {
    auto* w =
        new WebWindow(config.label, [this](const std::string& label) { return on_close_request(label); });
    auto* page = new AppPage(profile_, w);
    if (config.transparent) page->setBackgroundColor(Qt::transparent);
    // A file dropped on a window is the shell's, not a link to follow: the page
    // would otherwise be replaced by the file and leave the program's origin.
    page->settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, !config.drag_drop);

    if (config.label == "main") {
        // The settings page has loaded: this copy starts, and the tree kept
        // from before an update can go.
        connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
            if (!ok || page_confirmed_) return;
            page_confirmed_ = true;
            updater_.confirm_started();
        });
    }

    auto* channel = new QWebChannel(page);
    auto* bridge = new PageBridge(
        config.label, page, [this](PageBridge& b, const PageCall& call) { on_page_call(b, call); }, page);
    channel->registerObject(QStringLiteral("wempo"), bridge);
    page->setWebChannel(channel);

    if (context_.config.global_bridge) {
        QWebEngineScript script;
        script.setName(QStringLiteral("wempo-bridge"));
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(false);
        script.setSourceCode(bridge_source_);
        page->scripts().insert(script);
    }
    w->setPage(page);

    // A window kept out of the task bar is the reminder card. On Windows a tool
    // window has no task-bar button. On X11 window managers hide, focus or list
    // a window of their own, and keep it beneath a full-screen program: there
    // the card is a window they leave alone, which they keep above their own.
    const bool x11 = QGuiApplication::platformName() == QStringLiteral("xcb");
    Qt::WindowFlags flags =
        config.skip_taskbar && !x11 ? Qt::WindowFlags(Qt::Tool) : Qt::WindowFlags(Qt::Window);
    if (config.skip_taskbar && x11) flags |= Qt::X11BypassWindowManagerHint;
    if (config.decorations) {
        flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
        if (config.closable) flags |= Qt::WindowCloseButtonHint;
        if (config.minimizable) flags |= Qt::WindowMinimizeButtonHint;
        if (config.maximizable && config.resizable) flags |= Qt::WindowMaximizeButtonHint;
    } else {
        flags |= Qt::FramelessWindowHint;
    }
    if (!config.shadow) flags |= Qt::NoDropShadowWindowHint;
    if (config.always_on_top) flags |= Qt::WindowStaysOnTopHint;
    if (!config.focusable) flags |= Qt::WindowDoesNotAcceptFocus;
    w->setWindowFlags(flags);
    if (config.skip_taskbar) w->show_as_notification();
    if (config.transparent) w->setAttribute(Qt::WA_TranslucentBackground);
    // Not taking the focus when shown is not the same as never taking it: a
    // click may still focus the popup.
    if (!config.focus) w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->setWindowTitle(QString::fromStdString(config.title));
    const QSize size(static_cast<int>(config.width), static_cast<int>(config.height));
    if (config.resizable)
        w->resize(size);
    else
        w->setFixedSize(size);
    if (config.center && !config.resizable) {
        // Fixed, centred, and made smaller with its page where the screen is.
        w->fit_to_work_area(size);
    } else if (config.center) {
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            w->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        }
    }
    if (config.fullscreen)
        w->setWindowState(Qt::WindowFullScreen);
    else if (config.maximized)
        w->setWindowState(Qt::WindowMaximized);
    if (!default_icon_.isNull()) w->setWindowIcon(default_icon_);
    // Made now, hidden unless it is to be shown at once, so the window exists
    // for the desktop before it is shown.
    w->winId();

    windows_[config.label] = w;
    bridges_.push_back(bridge);
    pages_to_load_.emplace_back(page, QString::fromStdString(app_origin() + "/" + config.page));
    if (config.visible) w->show();
}

// The pages load one after another, in the windows' order: the first window's
// page (the settings page) has the shared renderer to itself until it has
// loaded, and draws its first frame sooner. A page that takes longer than 2 s
// holds up the next one no further.
void QtShell::load_next_page() {
    while (!pages_to_load_.empty()) {
        auto [page, url] = pages_to_load_.front();
        pages_to_load_.erase(pages_to_load_.begin());
        if (!page) continue;
        const int started = ++pages_started_;
        auto next = [this, started] {
            if (pages_started_ == started) load_next_page();
        };
        connect(page, &QWebEnginePage::loadFinished, this, next, Qt::SingleShotConnection);
        QTimer::singleShot(std::chrono::seconds(2), this, next);
        page->load(QUrl(url));
        return;
    }
}

int QtShell::run_event_loop() {
    QTimer::singleShot(0, this, [this] {
        if (!registrations_.setup) return;
        const std::string error = registrations_.setup(*this);
        if (!error.empty()) {
            std::fprintf(stderr, "Failed to setup app: %s\n", error.c_str());
            QCoreApplication::exit(101);
        }
    });
    return QApplication::exec();
}

void QtShell::tear_down() {
    going_on("closing its windows");
    // Set before the first window goes: a worker's find_window and any call it
    // queued find no window from now on, and the map is not emptied under them.
    torn_down_.store(true);
    for (auto& [label, w] : windows_) delete w;
    bridges_.clear();
    for (auto& [handle, entry] : entries_) {
        if (entry.tray) entry.tray->hide();
    }
    if (profile_) {
        const std::filesystem::path storage(profile_->persistentStoragePath().toStdU16String());
        delete profile_;
        profile_ = nullptr;
        // Only the engine's own threads are needed: the event loop stays still, so
        // nothing a worker thread queued runs from here on.
        wait_for_storage_closed(storage);
    }
    // Only now: a start in the meantime finds the socket and hands over to a
    // copy that no longer answers, rather than run beside this one while it
    // still writes its storage. Gone once this copy has ended, the socket
    // leaves nothing for the next start to clear away.
    going_on("closing its socket");
    if (single_instance_) single_instance_->close();
    start_pending_relaunch();
}

StartChoice QtShell::start_choice_now() const {
    StartChoice now;
    const auto& state = registrations_.state;
    now.reminders_running = state && state->active->load();
    // The map is not changed after the build; the window's flag is atomic.
    const auto main = windows_.find("main");
    now.window_shown = main != windows_.end() && main->second->shown();
    return now;
}

void QtShell::end_to_start_again() {
    if (start_again_ || torn_down_.load()) return;
    // A card on screen is not cut short: tried again once it has gone.
    if (WebWindow* popup = window("popup"); popup && popup->isVisible()) {
        QTimer::singleShot(std::chrono::seconds(1), this, [this] { end_to_start_again(); });
        return;
    }
    start_again_ = start_choice_now();
    QCoreApplication::exit(0);
}

void QtShell::let_go_of_socket() const {
#ifndef _WIN32
    if (listening_.load()) ::unlink(socket_file_.c_str());
#endif
}

WebWindow* QtShell::window(const std::string& label) const {
    if (torn_down_.load()) return nullptr;
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

bool QtShell::on_close_request(const std::string& label) {
    closing_window_ = label;
    close_prevented_ = false;
    if (registrations_.window_event)
        registrations_.window_event(*this, label, WindowEventKind::CloseRequested);
    const bool refused = close_prevented_;
    closing_window_.clear();
    close_prevented_ = false;
    return refused;
}

bool QtShell::find_window(const std::string& label) {
    // The windows are made once, before anything can ask; at the exit they
    // read as gone, but the map is never changed.
    return window(label) != nullptr;
}

void QtShell::show_window(const std::string& label) {
    run_on(this, [this, label] {
        if (auto* w = window(label)) w->show();
    });
}

void QtShell::hide_window(const std::string& label) {
    run_on(this, [this, label] {
        if (auto* w = window(label)) w->hide();
    });
}

void QtShell::unminimize_window(const std::string& label) {
    run_on(this, [this, label] {
        if (auto* w = window(label)) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    });
}

void QtShell::focus_window(const std::string& label) {
    run_on(this, [this, label] {
        if (auto* w = window(label)) {
            w->raise();
            w->activateWindow();
        }
    });
}

void QtShell::prevent_window_close(const std::string& label) {
    run_on(this, [this, label] {
        if (label == closing_window_) close_prevented_ = true;
    });
}

void QtShell::set_window_size(const std::string& label, double width, double height) {
    run_on(this, [this, label, width, height] {
        // The windows stay fixed for the user; only the program sizes them.
        if (auto* w = window(label))
            w->setFixedSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    });
}

void QtShell::set_window_position(const std::string& label, std::int32_t x, std::int32_t y) {
    run_on(this, [this, label, x, y] {
        if (auto* w = window(label)) w->move(x, y);
    });
}

void QtShell::run_window_script(const std::string& label, const std::string& script) {
    run_on(this, [this, label, script] {
        if (auto* w = window(label)) w->page()->runJavaScript(QString::fromStdString(script));
    });
}

std::optional<MonitorInfo> QtShell::query_window_monitor(const std::string& label) {
    std::optional<MonitorInfo> out;
    run_on_and_wait(this, [&] {
        auto* w = window(label);
        if (!w) return;
        QScreen* screen = QGuiApplication::screenAt(w->geometry().center());
        if (!screen) screen = w->screen();
        if (!screen) screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        const double scale = screen->devicePixelRatio();
        MonitorInfo info;
        info.x = std::llround(area.x() * scale);
        info.y = std::llround(area.y() * scale);
        info.width = static_cast<std::uint64_t>(std::llround(area.width() * scale));
        info.height = static_cast<std::uint64_t>(std::llround(area.height() * scale));
        info.scale_factor = scale;
        out = info;
    });
    return out;
}

void QtShell::emit_event(const std::string& name, const nlohmann::json& payload) {
    run_on(this, [this, name, text = json_text(payload)] {
        // A page of another origin never hears the program's events.
        for (PageBridge* bridge : bridges_)
            if (bridge->page_is_app_origin()) bridge->send_event(name, text);
    });
}

std::string QtShell::enable_autostart() {
    return platform::enable_autostart(autostart_entry(context_, executable_));
}
std::string QtShell::disable_autostart() {
    return platform::disable_autostart(autostart_entry(context_, executable_));
}
std::optional<bool> QtShell::is_autostart_enabled() {
    return platform::is_autostart_enabled(autostart_entry(context_, executable_));
}

void QtShell::spawn_thread(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "failed to spawn thread: %s\n", e.what());
        std::_Exit(101);
    }
}

bool QtShell::try_spawn_thread(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void QtShell::exit_app(int code) {
    run_on(this, [code] { QCoreApplication::exit(code); });
}

void QtShell::relaunch(PageBridge& bridge, int id) {
    if (pending_relaunch_) {
        bridge.answer(id, true, "null");  // already on its way
        return;
    }
    const updater::RestartPlan plan = updater_.restart_plan();
    if (!plan.start_copy) {
        // The installer starts the program again once it is done.
        bridge.answer(id, true, "null");
        if (plan.end_program) exit_app(0);
        return;
    }
    const std::vector<std::string> args(arguments_.begin() + (arguments_.empty() ? 0 : 1), arguments_.end());
    const auto installed = plan.from_new_tree ? updater_.installed() : std::nullopt;
    // After an update the program at the path this copy started from is the
    // new one; this copy's own file is in the old tree, kept beside it now.
    const std::filesystem::path program = installed ? installed->executable : executable_;
    PendingRelaunch pending{{}, args, installed};
#ifndef _WIN32
    // Held from before the new copy starts until the watch ends: the copy
    // finds its parent watching, any other start waits for the watch.
    if (installed) pending.watch_lock = updater::lock_marker(installed->root);
#endif
    // Started now, so that a program that cannot start is known while this
    // copy still runs; it waits until this one has closed its web storage.
    const std::string error = platform::start_held(program, args, pending.held);
    if (!error.empty()) {
#ifndef _WIN32
        if (pending.watch_lock >= 0) close(pending.watch_lock);
#endif
        std::string text = installed ? updater_.undo_install("the new version cannot be started: " + error)
                                     : "Wempo cannot be restarted: " + error;
        write_error_line(text);
        bridge.answer(id, false, text);
        return;
    }
    // Stop answering as the running copy, so the new one does not hand its
    // start back to us.
    if (single_instance_) single_instance_->close();
    pending_relaunch_ = std::move(pending);
    bridge.answer(id, true, "null");
    exit_app(0);
}

void QtShell::start_pending_relaunch() {
    if (!pending_relaunch_) return;
    PendingRelaunch pending = std::move(*pending_relaunch_);
    pending_relaunch_.reset();
#ifndef _WIN32
    if (pending.watch) {
        // Replacing this program lets the new copy go, and leaves none of
        // this copy's threads to write the data files while it runs.
        const std::string error =
            updater::become_watcher({pending.held.pid, pending.watch->root, pending.watch->kept,
                                     pending.arguments, pending.watch_lock});
        // Let go before the copy is: finding the marker free, it watches itself.
        if (pending.watch_lock >= 0) close(pending.watch_lock);
        write_error_line(error + "; the new version watches its own start");
    }
#endif
    platform::release_held(pending.held);
}

void QtShell::on_page_call(PageBridge& bridge, const PageCall& call) {
    if (call.operation != "command") {
        on_shell_operation(bridge, call);
        return;
    }
    const CallDecision decision = decide_call(context_.capabilities, CallKind::ProgramCommand, call.name,
                                              call.window_label, call.from_app_origin);
    if (!decision.allowed) {
        bridge.answer(call.id, false, decision.error);
        return;
    }
    auto reply = std::make_shared<BridgeReply>(this, &bridge, call.id);
    nlohmann::json args = nlohmann::json::parse(call.args_json, nullptr, false);
    if (args.is_discarded()) {
        reply->reject("invalid arguments for command " + call.name + ": not JSON");
        return;
    }
    const bool known = registrations_.dispatcher && registrations_.dispatcher(*this, call.name, args, reply);
    if (!known) reply->reject("command " + call.name + " not found");
}

void QtShell::on_shell_operation(PageBridge& bridge, const PageCall& call) {
    const CallDecision decision = decide_call(context_.capabilities, CallKind::ShellOperation, call.operation,
                                              call.window_label, call.from_app_origin);
    if (!decision.allowed) {
        bridge.answer(call.id, false, decision.error);
        return;
    }
    const std::string& op = call.operation;
    const Identity& identity = context_.config.identity;
    auto ok = [&](const nlohmann::json& value) { bridge.answer(call.id, true, json_text(value)); };
    WebWindow* w = window(call.window_label);
    const double scale = w && w->screen() ? w->screen()->devicePixelRatio() : 1.0;

    if (op == "app:version") {
        ok(identity.version);
    } else if (op == "app:name") {
        ok(identity.product_name);
    } else if (op == "app:identifier") {
        ok(identity.identifier);
    } else if (op == "event:listen" || op == "event:unlisten") {
        // Every page receives every event; the page's bridge keeps its handlers.
        ok(nullptr);
    } else if (op == "updater:check") {
        QPointer<PageBridge> to(&bridge);
        const int id = call.id;
        updater_.check([to, id](bool good, const std::string& text) {
            if (to) to->answer(id, good, text);
        });
    } else if (op == "updater:download_and_install") {
        const nlohmann::json args = nlohmann::json::parse(call.args_json, nullptr, false);
        const nlohmann::json* offer = args.is_object() && args.contains("offer") ? &args["offer"] : nullptr;
        if (!offer || !offer->is_object() || !offer->contains("version") ||
            !(*offer)["version"].is_string() || !args.contains("channel") ||
            !args["channel"].is_number_integer()) {
            bridge.answer(call.id, false, "updater: download_and_install needs an update offer");
            return;
        }
        QPointer<PageBridge> to(&bridge);
        const int id = call.id;
        const int channel = args["channel"].get<int>();
        updater_.download_and_install((*offer)["version"].get<std::string>(),
                                      [to, channel](const std::string& report) {
                                          if (to) to->send_progress(channel, report);
                                      },
                                      [to, id](bool good, const std::string& text) {
                                          if (to) to->answer(id, good, text);
                                      });
    } else if (op == "process:restart") {
        relaunch(bridge, call.id);
    } else if (op == "window:inner_size" && w) {
        ok({{"width", std::lround(w->width() * scale)}, {"height", std::lround(w->height() * scale)}});
    } else if (op == "window:outer_size" && w) {
        ok({{"width", std::lround(w->frameGeometry().width() * scale)},
            {"height", std::lround(w->frameGeometry().height() * scale)}});
    } else if (op == "window:scale_factor") {
        ok(scale);
    } else if (op == "window:is_visible" && w) {
        ok(w->isVisible());
    } else if (op == "window:title" && w) {
        ok(w->windowTitle().toStdString());
    } else {
        bridge.answer(call.id, false, op + " is not available in this shell");
    }
}

}  // namespace wempo
