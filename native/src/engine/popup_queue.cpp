/*
 * Keeps one process-wide queue of popup callbacks and at most one popup thread, which runs them in
 * arrival order. queue_popup adds under the mutex and starts a thread only when thread_running was
 * clear. The thread clears that flag under the same lock when it finds the queue empty, so a popup
 * queued later starts a new thread. A new preview replaces any waiting preview. For other kinds,
 * the oldest waiting one of that kind is dropped once kMaxWaitingOncePopups of them wait.
 */
#include "engine/popup_queue.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

#include "core/error_line.h"

namespace wempo {
namespace {

struct WaitingPopup {
    QueuedPopupKind kind;
    std::function<void()> show;
};

struct PopupQueue {
    std::mutex mutex;
    std::deque<WaitingPopup> waiting;
    // Set from the moment a thread is to be started until that thread finds the queue empty, or
    // until its spawn fails.
    bool thread_running = false;
};

PopupQueue& queue() {
    static PopupQueue q;
    return q;
}

auto of_kind(QueuedPopupKind kind) {
    return [kind](const WaitingPopup& w) { return w.kind == kind; };
}

// The body of the popup thread: shows what waits, one at a time, and ends
// when nothing does.
void show_waiting_popups() {
    PopupQueue& q = queue();
    for (;;) {
        std::function<void()> show;
        {
            std::lock_guard<std::mutex> g(q.mutex);
            if (q.waiting.empty()) {
                q.thread_running = false;
                return;
            }
            // Taken out under the lock and run without it, so popups can be queued while one is
            // showing.
            show = std::move(q.waiting.front().show);
            q.waiting.pop_front();
        }
        // The next popup is not taken until this call returns.
        show();
    }
}

}  // namespace

void queue_popup(Shell& shell, QueuedPopupKind kind, std::function<void()> show) {
    PopupQueue& q = queue();
    bool start_thread = false;
    {
        std::lock_guard<std::mutex> g(q.mutex);
        if (kind == QueuedPopupKind::Preview) {
            // Only the newest preview ever waits.
            std::erase_if(q.waiting, of_kind(kind));
        } else if (static_cast<std::size_t>(std::count_if(q.waiting.begin(), q.waiting.end(),
                                                          of_kind(kind))) >= kMaxWaitingOncePopups) {
            q.waiting.erase(std::find_if(q.waiting.begin(), q.waiting.end(), of_kind(kind)));
            write_error_line("too many one-time popups waiting: the oldest waiting one is dropped");
        }
        q.waiting.push_back({kind, std::move(show)});
        start_thread = !q.thread_running;
        q.thread_running = true;
    }
    // When spawning fails, nothing would ever run the queue.
    if (!start_thread || shell.try_spawn_thread(show_waiting_popups)) return;
    std::size_t dropped = 0;
    {
        // No thread will show what waits: drop all of it (this popup, and any
        // that came in meanwhile).
        std::lock_guard<std::mutex> g(q.mutex);
        dropped = q.waiting.size();
        q.waiting.clear();
        q.thread_running = false;
    }
    write_error_line("failed to spawn the popup thread: " + std::to_string(dropped) + " popup(s) dropped");
}

// Leaves thread_running as it is: a running thread finds the queue empty and ends, and a popup
// already being shown is untouched.
void drop_waiting_popups() {
    PopupQueue& q = queue();
    std::lock_guard<std::mutex> g(q.mutex);
    q.waiting.clear();
}

std::size_t waiting_popup_count() {
    PopupQueue& q = queue();
    std::lock_guard<std::mutex> g(q.mutex);
    return q.waiting.size();
}

void reset_popup_queue() {
    PopupQueue& q = queue();
    std::lock_guard<std::mutex> g(q.mutex);
    q.waiting.clear();
    // Unlike drop_waiting_popups, this also clears the flag, so the next queue_popup starts a
    // thread.
    q.thread_running = false;
}

}  // namespace wempo
