/*
 * Runs a libwayland server display offering the wlroots foreign-toplevel manager global at version
 * 3, with its event loop on a thread of its own. Each client that binds the manager is sent one
 * new toplevel handle, its state list (activated, plus fullscreen when the flag is set) and done.
 * The thread first waits on a condition variable for the given delay, and a stop() during that
 * wait skips the loop entirely. The constructor, the thread and stop() share one heap State, whose
 * address also serves as the global's data.
 */
#include "fake_compositor.h"

#include <wayland-server.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "wayland/wlr-foreign-toplevel-management-unstable-v1-server-protocol.h"

namespace wempo::testing {

struct FakeCompositor::State {
    wl_display* display = nullptr;
    bool fullscreen = false;
    // True only when the socket was added; the thread is started only then, and ok() reports this
    // flag.
    bool listening = false;
    std::thread thread;
    // Held back its first answers for so long, as a busy compositor is; stop()
    // ends that wait too.
    std::mutex mutex;
    std::condition_variable stopping;
    // Guarded by the mutex and read by the wait's predicate, so a stop set before the thread
    // starts waiting is not missed.
    bool stop = false;
    // Set by the thread on both of its paths, loop run or skipped; stop() polls it without the
    // mutex.
    std::atomic<bool> ended{false};
};

namespace {

void destroy_request(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
void ignore_seat(wl_client*, wl_resource*, wl_resource*) {}
void ignore_rect(wl_client*, wl_resource*, wl_resource*, std::int32_t, std::int32_t, std::int32_t,
                 std::int32_t) {}
void ignore_output(wl_client*, wl_resource*, wl_resource*) {}
void ignore(wl_client*, wl_resource*) {}

// Entries are positional and must follow the generated struct's member order; only the destroy
// entry acts, freeing the resource.
const struct zwlr_foreign_toplevel_handle_v1_interface kHandle = {
    ignore, ignore, ignore, ignore, ignore_seat, ignore, ignore_rect, destroy_request, ignore_output, ignore,
};

// Answers a client's stop with the finished event at once.
void stop_request(wl_client*, wl_resource* resource) {
    zwlr_foreign_toplevel_manager_v1_send_finished(resource);
}

const struct zwlr_foreign_toplevel_manager_v1_interface kManager = {stop_request};

void bind_manager(wl_client* client, void* data, std::uint32_t version, std::uint32_t id) {
    const auto* state = static_cast<const FakeCompositor::State*>(data);
    wl_resource* manager = wl_resource_create(client, &zwlr_foreign_toplevel_manager_v1_interface,
                                              static_cast<int>(version), id);
    wl_resource_set_implementation(manager, &kManager, nullptr, nullptr);
    // Id 0 lets the server pick a new object id; the handle is announced through the toplevel
    // event before its state and done.
    wl_resource* handle =
        wl_resource_create(client, &zwlr_foreign_toplevel_handle_v1_interface, static_cast<int>(version), 0);
    wl_resource_set_implementation(handle, &kHandle, nullptr, nullptr);
    zwlr_foreign_toplevel_manager_v1_send_toplevel(manager, handle);
    wl_array states;
    wl_array_init(&states);
    auto add = [&states](std::uint32_t value) {
        *static_cast<std::uint32_t*>(wl_array_add(&states, sizeof value)) = value;
    };
    add(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED);
    if (state->fullscreen) add(ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN);
    zwlr_foreign_toplevel_handle_v1_send_state(handle, &states);
    wl_array_release(&states);
    zwlr_foreign_toplevel_handle_v1_send_done(handle);
}

}  // namespace

FakeCompositor::FakeCompositor(const std::string& socket_name, bool fullscreen,
                               std::chrono::milliseconds first_answer_after)
    : state_(new State) {
    state_->fullscreen = fullscreen;
    // On failure display stays null and listening false, so ok() is false and stop() returns at
    // once.
    state_->display = wl_display_create();
    if (state_->display == nullptr) return;
    wl_global_create(state_->display, &zwlr_foreign_toplevel_manager_v1_interface, 3, state_.get(),
                     &bind_manager);
    state_->listening = wl_display_add_socket(state_->display, socket_name.c_str()) == 0;
    if (state_->listening)
        state_->thread = std::thread([s = state_.get(), first_answer_after] {
            std::unique_lock<std::mutex> lock(s->mutex);
            // False means the delay ran out with no stop; the lock is dropped before the loop so
            // stop() can take the mutex.
            if (!s->stopping.wait_for(lock, first_answer_after, [s] { return s->stop; })) {
                lock.unlock();
                wl_display_run(s->display);
            }
            s->ended = true;
        });
}

bool FakeCompositor::ok() const { return state_->listening; }

void FakeCompositor::stop() {
    // Display is nulled at the end, so the destructor's call after an explicit stop() does
    // nothing.
    if (state_->display == nullptr) return;
    if (state_->thread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(state_->mutex);
            state_->stop = true;
        }
        state_->stopping.notify_all();
        // A terminate that comes just before the loop starts is not seen by it.
        while (!state_->ended) {
            wl_display_terminate(state_->display);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        state_->thread.join();
    }
    // Clients are dropped before the display, so each sees its connection close.
    wl_display_destroy_clients(state_->display);
    wl_display_destroy(state_->display);
    state_->display = nullptr;
}

FakeCompositor::~FakeCompositor() { stop(); }

}  // namespace wempo::testing
