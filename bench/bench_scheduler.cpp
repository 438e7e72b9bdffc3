// Cost of one scheduler pass in which nothing is due, the pass the program
// makes once a second, with the 11 built-in-sized table and with 200 reminders.
#include <benchmark/benchmark.h>

#include "core/shell.h"
#include "core/state.h"
#include "engine/scheduler.h"
#include "engine/scheduler_pass.h"
#include "manual_clock.h"

namespace wempo {
namespace {

// A shell that does nothing; a pass with nothing due never shows a popup.
class QuietShell final : public Shell {
public:
    // Every pass reads time through this one clock, which the benchmark itself never sets or
    // advances.
    Clock& clock() override { return clock_; }
    // Every window lookup succeeds and every window call does nothing, so the pass never runs into
    // a missing window.
    bool find_window(const std::string&) override { return true; }
    void show_window(const std::string&) override {}
    void hide_window(const std::string&) override {}
    void unminimize_window(const std::string&) override {}
    void focus_window(const std::string&) override {}
    void prevent_window_close(const std::string&) override {}
    void set_window_size(const std::string&, double, double) override {}
    void set_window_position(const std::string&, std::int32_t, std::int32_t) override {}
    void run_window_script(const std::string&, const std::string&) override {}
    std::optional<MonitorInfo> query_window_monitor(const std::string&) override { return std::nullopt; }
    void emit_event(const std::string&, const nlohmann::json&) override {}
    // Each menu or tray creation reports handle 1 and an empty second part, without touching any
    // desktop.
    Created create_menu_item(const std::string&, const std::string&, bool) override { return {1, {}}; }
    Created create_submenu(const std::string&, bool, const std::vector<EntryHandle>&) override {
        return {1, {}};
    }
    Created create_menu_separator() override { return {1, {}}; }
    Created create_tray_menu(const std::vector<EntryHandle>&) override { return {1, {}}; }
    Created create_tray_icon(const TrayIconSettings&) override { return {1, {}}; }
    void release_entry(EntryHandle) override {}
    std::string set_menu_item_text(EntryHandle, const std::string&) override { return {}; }
    std::string set_tray_tooltip(EntryHandle, const std::string&) override { return {}; }
    std::string enable_autostart() override { return {}; }
    std::string disable_autostart() override { return {}; }
    std::optional<bool> is_autostart_enabled() override { return false; }
    std::vector<std::string> process_arguments() override { return {}; }
    // Gives no state; the scheduler is handed its state through its constructor instead.
    std::shared_ptr<TivoloState> lookup_app_state() override { return nullptr; }
    void spawn_thread(std::function<void()>) override {}
    bool try_spawn_thread(std::function<void()>) override { return false; }
    void exit_app(int) override {}

private:
    ManualClock clock_;
};

// Builds `count` reminders named reminder_0 upwards, each with four identical message variants in
// three languages; the ones where i % 3 == 2 are disabled, so 11 gives 8 enabled and 3 disabled
// (2, 5, 8), and 200 gives 134 enabled and 66 disabled.
ReminderTable table_of(int count) {
    ReminderTable table;
    for (int i = 0; i < count; ++i) {
        Reminder r;
        // A billion seconds is about 31.7 years, far longer than any benchmark run.
        r.interval_secs = 1'000'000'000;  // never due during the benchmark
        r.enabled = i % 3 != 2;
        for (int v = 0; v < 4; ++v)
            r.messages.push_back(MessageVariant{
                .dutch = {"Tijd voor een glas water", "Je lichaam bestaat voor zestig procent uit water"},
                .english = {"Time for a glass of water", "Your body is about sixty percent water"},
                .spanish = {"Hora de un vaso de agua", "Tu cuerpo es agua en un sesenta por ciento"}});
        // The names differ for each i, so no reminder overwrites another.
        table["reminder_" + std::to_string(i)] = std::move(r);
    }
    return table;
}

void BM_SchedulerPassNothingDue(benchmark::State& bench) {
    QuietShell shell;
    auto state = make_default_state();
    // bench.range(0) is the 11 or 200 given by Arg below.
    state->reminders->set(table_of(static_cast<int>(bench.range(0))));
    state->idle_pause->store(true);
    state->fullscreen_pause->store(true);
    state->active->store(true);
    state->restart_timers->store(true);
    // Both probes answer at once with fixed values (0 for any argument, and false), so the time
    // measured is the scheduler's own work, not a query of the system.
    PauseProbes probes{[](std::uint64_t) { return std::uint64_t{0}; }, [] { return false; }};
    ReminderScheduler scheduler(shell, state, probes);
    // Done before the timed loop, so the cost of restarting every countdown is left out of the
    // measurement.
    scheduler.pass();  // the start restarts every countdown
    // DoNotOptimize on the result keeps the compiler from dropping the call as unused.
    for (auto _ : bench) benchmark::DoNotOptimize(scheduler.pass());
    bench.SetLabel(std::to_string(bench.range(0)) + " reminders");
}
// Each Arg is a separate run whose value reaches the benchmark as range(0); times are shown in
// microseconds.
BENCHMARK(BM_SchedulerPassNothingDue)->Arg(11)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace wempo

BENCHMARK_MAIN();
