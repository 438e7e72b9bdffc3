#pragma once
// The Qt implementation of the Shell interface: the two web windows, the
// bridge and its capability checks, the tray, single instance, autostart and
// the event loop. Its methods may be called from any thread; they are carried
// to the main thread, and only query_window_monitor waits there.
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/shell.h"
#include "engine/setup.h"
#include "platform/platform.h"
#include "shell/app_context.h"
#include "shell/qt/registrations.h"
#include "shell/qt/tray_tooltip.h"
#include "shell/qt/updater.h"

class QAction;
class QMenu;
class QSystemTrayIcon;
class QWebEnginePage;
class QWebEngineProfile;

namespace wempo {

class AssetSchemeHandler;
class PageBridge;
class SingleInstance;
class WebWindow;
struct PageCall;

class QtShell final : public QObject, public Shell {
    Q_OBJECT
public:
    // `executable`: the program's path as it was started, read once at start
    // (after an update's swap the running program's own file is elsewhere).
    QtShell(AppContext context, Registrations registrations, std::vector<std::string> arguments,
            std::filesystem::path executable);
    ~QtShell() override;

    // Builds the application from the context: single instance, profile,
    // windows with their pages. Empty on success, else the error. Sets
    // `hand_over` when another copy runs and took this start instead.
    std::string build(bool& handed_over);
    // Runs the event loop, with the setup hook once it is running. Returns the
    // exit code; a failing setup hook ends the program.
    int run_event_loop();
    // Ends the pages, then the profile, and waits (bounded) until the engine
    // has closed its storage, so what the pages stored is on disk at the exit.
    // Worker threads may still be running: from here on every window reads
    // as gone, and the window map they read is left as it is.
    void tear_down();

    // What a copy started again in this one's place takes over: whether
    // reminders run and the settings window shows. Safe from any thread.
    StartChoice start_choice_now() const;
    // Ends the program as Quit does, so that run_app starts it again in its
    // own place, as it is now; a card on screen goes first. Main thread.
    void end_to_start_again();
    // How the copy was when end_to_start_again ended it; none otherwise.
    const std::optional<StartChoice>& start_again() const { return start_again_; }
    // Removes the single instance's socket file, for an end that cannot go
    // through tear_down (the display gone). Safe from any thread.
    void let_go_of_socket() const;

    // Shell
    Clock& clock() override { return clock_; }
    bool find_window(const std::string& label) override;
    void show_window(const std::string& label) override;
    void hide_window(const std::string& label) override;
    void unminimize_window(const std::string& label) override;
    void focus_window(const std::string& label) override;
    void prevent_window_close(const std::string& label) override;
    void set_window_size(const std::string& label, double width, double height) override;
    void set_window_position(const std::string& label, std::int32_t x, std::int32_t y) override;
    void run_window_script(const std::string& label, const std::string& script) override;
    std::optional<MonitorInfo> query_window_monitor(const std::string& label) override;
    void emit_event(const std::string& name, const nlohmann::json& payload) override;
    Created create_menu_item(const std::string& id, const std::string& text, bool enabled) override;
    Created create_submenu(const std::string& text, bool enabled,
                           const std::vector<EntryHandle>& entries) override;
    Created create_menu_separator() override;
    Created create_tray_menu(const std::vector<EntryHandle>& entries) override;
    Created create_tray_icon(const TrayIconSettings& settings) override;
    void release_entry(EntryHandle handle) override;
    std::string set_menu_item_text(EntryHandle item, const std::string& text) override;
    std::string set_tray_tooltip(EntryHandle tray, const std::string& text) override;
    std::string enable_autostart() override;
    std::string disable_autostart() override;
    std::optional<bool> is_autostart_enabled() override;
    std::vector<std::string> process_arguments() override { return arguments_; }
    std::shared_ptr<TivoloState> lookup_app_state() override { return registrations_.state; }
    void spawn_thread(std::function<void()> body) override;
    bool try_spawn_thread(std::function<void()> body) override;
    void exit_app(int code) override;

private:
    struct Entry {
        enum class Kind { Item, Submenu, Separator, Menu, TrayIcon } kind = Kind::Item;
        QPointer<QAction> action;  // item, separator, or a submenu's own action
        QPointer<QMenu> menu;      // submenu or tray menu
        QPointer<QSystemTrayIcon> tray;
        TrayIconSettings settings;
        TooltipForm tooltip_form = TooltipForm::Plain;
    };

    WebWindow* window(const std::string& label) const;
    void make_window(const WindowConfig& config);
    void load_next_page();
    bool on_close_request(const std::string& label);
    void on_page_call(PageBridge& bridge, const PageCall& call);
    void on_shell_operation(PageBridge& bridge, const PageCall& call);
    void on_menu_choice(const std::string& id);
    EntryHandle next_handle() { return next_handle_.fetch_add(1); }
    void add_to_menu(QMenu* menu, EntryHandle child);
    void relaunch(PageBridge& bridge, int id);
    void start_pending_relaunch();

    AppContext context_;
    Registrations registrations_;
    std::vector<std::string> arguments_;
    std::filesystem::path executable_;
    RealClock clock_;
    Updater updater_;
    QIcon default_icon_;
    QWebEngineProfile* profile_ = nullptr;
    AssetSchemeHandler* scheme_handler_ = nullptr;
    SingleInstance* single_instance_ = nullptr;
    // A restart asked for: the new copy, started held, runs once this copy
    // has closed its windows and its web storage (tear_down). After an
    // update this copy then watches it, with the old tree kept.
    struct PendingRelaunch {
        platform::HeldProgram held;
        std::vector<std::string> arguments;
        std::optional<Updater::Installed> watch;
        int watch_lock = -1;  // the new tree's marker, locked for the watch
    };
    std::optional<PendingRelaunch> pending_relaunch_;
    std::optional<StartChoice> start_again_;
    // The socket file this copy listens at, set once it listens.
    std::atomic<bool> listening_{false};
    std::string socket_file_;
    bool page_confirmed_ = false;
    // Filled while building, before any other thread runs, and never changed
    // after: worker threads read it without a lock (find_window).
    std::map<std::string, WebWindow*> windows_;
    std::atomic<bool> torn_down_{false};
    std::vector<PageBridge*> bridges_;
    QString bridge_source_;
    // The pages still to load, in the windows' order (main thread only).
    std::vector<std::pair<QPointer<QWebEnginePage>, QString>> pages_to_load_;
    int pages_started_ = 0;
    std::string closing_window_;
    bool close_prevented_ = false;
    std::atomic<EntryHandle> next_handle_{1};
    std::map<EntryHandle, Entry> entries_;  // main thread only
    // The texts the menu items and tray icons show, for the refresher thread:
    // a text already shown needs no wait for the main thread.
    std::mutex shown_texts_mutex_;
    std::map<EntryHandle, std::string> shown_texts_;
    bool already_shown(EntryHandle entry, const std::string& text);
    void remember_shown(EntryHandle entry, const std::string& text);
};

}  // namespace wempo
