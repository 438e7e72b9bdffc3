#pragma once
// The desktop shell as the core uses it: the program's "app handle". The Qt
// implementation lives in shell/qt; tests use FakeShell (tests/unit/support).
//
// Window operations never report failure to the core: a missing window or a
// failed call is simply a no-op. Calls may come from any thread; the shell
// carries them to its main thread, and only query_window_monitor waits for an
// answer there.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/clock.h"

namespace wempo {

struct TivoloState;

// A monitor's work area (the screen without the taskbar/panels) in physical
// pixels and its scale factor.
struct MonitorInfo {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    double scale_factor = 1.0;
};

// An opaque handle to a tray icon or menu entry; 0 is never a valid handle.
using EntryHandle = std::uint64_t;

// Result of a creation call: a handle, or the shell's error text.
struct Created {
    EntryHandle handle = 0;
    std::string error;
    bool ok() const { return error.empty() && handle != 0; }
};

enum class TrayMouseButton { Left, Right, Middle };
enum class TrayButtonState { Up, Down };

struct TrayIconEvent {
    enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind = Kind::Click;
    TrayMouseButton button = TrayMouseButton::Left;
    TrayButtonState button_state = TrayButtonState::Up;
};

struct TrayIconSettings {
    EntryHandle menu = 0;
    std::string tooltip;
    bool use_default_icon = false;  // the application's default window icon
    bool menu_on_left_click = false;
    std::function<void(const TrayIconEvent&)> on_icon_event;
    std::function<void(const std::string& item_id)> on_menu_event;
};

// The answer to a page's command. Exactly one of resolve/reject is called.
class CommandReply {
public:
    virtual ~CommandReply() = default;
    virtual void resolve(nlohmann::json value) = 0;
    virtual void reject(std::string error) = 0;
};

class Shell {
public:
    virtual ~Shell() = default;

    virtual Clock& clock() = 0;

    // Windows, by label ("main", "popup").
    virtual bool find_window(const std::string& label) = 0;
    virtual void show_window(const std::string& label) = 0;
    virtual void hide_window(const std::string& label) = 0;
    virtual void unminimize_window(const std::string& label) = 0;
    virtual void focus_window(const std::string& label) = 0;
    // Refuses the close request that is being delivered to the window-event hook.
    virtual void prevent_window_close(const std::string& label) = 0;
    virtual void set_window_size(const std::string& label, double width, double height) = 0;
    virtual void set_window_position(const std::string& label, std::int32_t x, std::int32_t y) = 0;
    virtual void run_window_script(const std::string& label, const std::string& script) = 0;
    // The monitor nearest to the window; none when there is none or the query fails.
    virtual std::optional<MonitorInfo> query_window_monitor(const std::string& label) = 0;

    // Events to every page.
    virtual void emit_event(const std::string& name, const nlohmann::json& payload) = 0;

    // Tray.
    virtual Created create_menu_item(const std::string& id, const std::string& text, bool enabled) = 0;
    virtual Created create_submenu(const std::string& text, bool enabled,
                                   const std::vector<EntryHandle>& entries) = 0;
    virtual Created create_menu_separator() = 0;
    virtual Created create_tray_menu(const std::vector<EntryHandle>& entries) = 0;
    virtual Created create_tray_icon(const TrayIconSettings& settings) = 0;
    virtual void release_entry(EntryHandle handle) = 0;
    // Both return the shell's error text, empty on success.
    virtual std::string set_menu_item_text(EntryHandle item, const std::string& text) = 0;
    virtual std::string set_tray_tooltip(EntryHandle tray, const std::string& text) = 0;

    // Autostart at sign-in ("--autostart"). enable/disable return the
    // facility's error text, empty on success; the query gives none on failure.
    virtual std::string enable_autostart() = 0;
    virtual std::string disable_autostart() = 0;
    virtual std::optional<bool> is_autostart_enabled() = 0;

    // Process.
    virtual std::vector<std::string> process_arguments() = 0;
    virtual std::shared_ptr<TivoloState> lookup_app_state() = 0;
    // Starts a detached thread with the platform's default stack size. For the
    // threads the program cannot run without: a failure ends the program.
    virtual void spawn_thread(std::function<void()> body) = 0;
    // The same for a thread the program can do without; false when it could
    // not be started (nothing is printed and the program goes on).
    virtual bool try_spawn_thread(std::function<void()> body) = 0;
    virtual void exit_app(int code) = 0;
};

}  // namespace wempo
