#include "engine/start_signal.h"

#include <condition_variable>
#include <mutex>

namespace wempo {
namespace {

// Its mutex is always taken alone, never under another lock.
struct StartSignal {
    std::mutex mutex;
    std::condition_variable started;
    int waiting = 0;
};

// Made once and never destroyed: the scheduler thread may wait on it when
// the process ends by exit() (as Qt ends it when its display goes), and a
// condition variable destroyed under a waiter holds the exit for ever.
StartSignal& start_signal() {
    static StartSignal* const signal = new StartSignal;
    return *signal;
}

}  // namespace

void mark_reminders_started(TivoloState& state) {
    state.active->store(true);
    state.restart_timers->store(true);
    StartSignal& signal = start_signal();
    // Taken so that a waiter between its test of `active` and its wait
    // cannot miss the wake.
    std::lock_guard<std::mutex> lock(signal.mutex);
    signal.started.notify_all();
}

void wait_until_started(TivoloState& state) {
    StartSignal& signal = start_signal();
    std::unique_lock<std::mutex> lock(signal.mutex);
    ++signal.waiting;
    signal.started.wait(lock, [&state] { return state.active->load(); });
    --signal.waiting;
}

bool waiting_for_start() {
    StartSignal& signal = start_signal();
    std::lock_guard<std::mutex> lock(signal.mutex);
    return signal.waiting > 0;
}

}  // namespace wempo
