#include "engine/scheduler.h"

#include "engine/scheduler_pass.h"
#include "platform/platform.h"

namespace wempo {

PauseProbes platform_pause_probes() {
    return PauseProbes{&platform::idle_seconds, &platform::is_fullscreen_or_busy};
}

void run_reminder_scheduler(Shell& shell, SchedulerCells cells) {
    ReminderScheduler scheduler(shell, std::move(cells), platform_pause_probes());
    for (;;) scheduler.tick();
}

void scheduler_thread_body(Shell& shell, SchedulerCells cells) {
    run_reminder_scheduler(shell, std::move(cells));
}

}  // namespace wempo
