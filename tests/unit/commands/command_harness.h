#pragma once
// What every command test needs: a fresh state over a temporary data folder,
// a recording shell, and one call of the dispatcher with its answer.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/shell.h"
#include "core/state.h"
#include "fake_shell.h"

namespace wempo::testing {

// Records every answer, so a test can check there was exactly one.
class RecordingReply : public CommandReply {
public:
    void resolve(nlohmann::json value) override { resolved.push_back(std::move(value)); }
    void reject(std::string error) override { rejected.push_back(std::move(error)); }
    std::vector<nlohmann::json> resolved;
    std::vector<std::string> rejected;
};

struct Outcome {
    bool handled = false;
    std::size_t answers = 0;
    std::optional<nlohmann::json> value;  // when resolved
    std::optional<std::string> error;     // when rejected
};

// Every cell's value, comparable as a whole.
struct StateSnapshot {
    bool active, restart_timers, sound_enabled, dark_mode, popup_dismissed, idle_pause, fullscreen_pause,
        outside_active;
    ReminderTable reminders;
    std::uint64_t popup_duration, snooze_duration, idle_minutes;
    std::string popup_position, popup_size, language;
    std::filesystem::path settings_path, tracking_path;
    std::optional<Deadline> dnd_until;
    TrackingData tracking;
    std::map<std::string, Deadline> snoozed_until;
    std::vector<std::tuple<std::string, std::string, Deadline>> snoozed_once;
    double sound_volume;
    Schedule schedule;

    bool operator==(const StateSnapshot&) const = default;
};

StateSnapshot snapshot(TivoloState& state);

std::optional<std::string> read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& text);

class CommandHarness {
public:
    CommandHarness();
    ~CommandHarness();
    CommandHarness(const CommandHarness&) = delete;
    CommandHarness& operator=(const CommandHarness&) = delete;

    Outcome call(const std::string& name, const nlohmann::json& args = nlohmann::json::object());

    FakeShell shell;
    std::shared_ptr<TivoloState> state;
    std::filesystem::path folder;
    std::filesystem::path settings_file;
    std::filesystem::path tracking_file;
};

// Gives refresh_tray entries to retitle, as the setup hook would.
void install_tray(CommandHarness& h);

}  // namespace wempo::testing
