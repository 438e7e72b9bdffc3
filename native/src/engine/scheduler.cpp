/*
 * Connects the reminder scheduler to the desktop. The pause probes ask the platform layer, and the
 * thread body builds one ReminderScheduler and steps it forever.
 */
#include "engine/scheduler.h"

#include "engine/scheduler_pass.h"
#include "platform/platform.h"

namespace wempo {

PauseProbes platform_pause_probes() {
    return PauseProbes{&platform::idle_seconds, &platform::is_fullscreen_or_busy};
}

void run_reminder_scheduler(Shell& shell, std::shared_ptr<TivoloState> state) {
    ReminderScheduler scheduler(shell, std::move(state), platform_pause_probes());
    // Each step sleeps a second or waits for a start first, so this loop does not spin.
    for (;;) scheduler.step();
}

void scheduler_thread_body(Shell& shell, std::shared_ptr<TivoloState> state) {
    run_reminder_scheduler(shell, std::move(state));
}

}  // namespace wempo
