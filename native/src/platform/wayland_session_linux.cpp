// The Wayland connection of the pause tests. Only the session's own thread
// touches the connection and its objects; the questions, asked on the
// scheduler thread, read and write the shared part under the mutex and wake
// the thread through an eventfd when it has something to do (a new idle limit).
// When the compositor goes away (or cannot be reached), the thread tries again
// after a back-off, so a compositor that comes back is used again.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/compositor_idle.h"
#include "core/reconnect_backoff.h"
#include "platform/plasma_window_list.h"
#include "platform/wayland_session.h"
#include "wayland/ext-idle-notify-v1-client-protocol.h"
#include "wayland/kde-idle-client-protocol.h"
#include "wayland/wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace wempo::platform {

namespace {

// How long the first question waits for the connection and the compositor's
// first answers; a compositor that takes longer is one that cannot tell.
constexpr auto kFirstAnswerWait = std::chrono::seconds(1);

// libwayland writes its own messages (no runtime folder, a protocol error)
// to the error stream at every occurrence; the session tells each failure
// once in its own words instead, so they are dropped.
void drop_wayland_log(const char*, va_list) {}

// Declared ahead because Toplevel and Notification keep a pointer back to the Session, which is
// only defined below them.
class Session;

// One window from the wlroots toplevel list. Its address is the user data of the handle's
// listener, so each one is held through a unique_ptr in toplevels_, and the address stays put when
// that vector grows.
struct Toplevel {
    // The callbacks get only this Toplevel as data, so this pointer is how they reach the Session
    // to recount the full-screen answer.
    Session* session = nullptr;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    // States as of the last done event, and those sent since.
    bool activated = false;
    bool fullscreen = false;
    // Filled by on_state and copied into activated and fullscreen only at on_done, so a state
    // change only counts once the compositor has sent all of it.
    bool next_activated = false;
    bool next_fullscreen = false;
};

// One idle notification; its events carry the generation it was made as.
struct Notification {
    // Lets the static idle callbacks, which get only this Notification, reach the Session.
    Session* session = nullptr;
    // Taken from idle_.armed() when the notification is made and handed with every idled or
    // resumed event.
    std::uint64_t generation = 0;
    // Only one of these two is set: ext when ext_notifier_ was bound, else kde.
    ext_idle_notification_v1* ext = nullptr;
    org_kde_kwin_idle_timeout* kde = nullptr;
};

// Shared state is read and written under mutex_ by both sides; the Wayland objects further down
// are touched by the session's thread alone.
class Session {
public:
    // Lives as long as the process: its thread never stops.
    static Session& instance() {
        // Made on the heap and never deleted, so no destructor runs at exit while the detached
        // thread still uses the object; the function-local static is created once even when two
        // threads ask at the same time.
        static Session* session = new Session();
        return *session;
    }

    // Returns the value the thread last published; no Wayland call happens on the caller's thread.
    std::optional<bool> fullscreen_in_front(NoAnswer& why) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ready(lock, why)) return std::nullopt;
        if (!has_toplevels_) {
            why = {"wayland: no toplevel list",
                   "the Wayland compositor, which offers no list of toplevel windows "
                   "(zwlr_foreign_toplevel_manager_v1, or KWin's org_kde_plasma_window_management, "
                   "which KWin gives only to a program whose desktop entry asks for it)"};
            return std::nullopt;
        }
        return fullscreen_in_front_;
    }

    // A changed limit is handed to idle_ and the thread is woken, so the new notification is made
    // on the thread's next pass; the answer returned now still comes from what idle_ already
    // holds.
    std::optional<std::uint64_t> idle_seconds(std::uint64_t limit_seconds, NoAnswer& why) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ready(lock, why)) return std::nullopt;
        if (!has_idle_) {
            why = {"wayland: no idle notification",
                   "the Wayland compositor, which offers no idle notification (ext-idle-notify-v1, "
                   "org_kde_kwin_idle)"};
            return std::nullopt;
        }
        if (idle_.want_limit(limit_seconds)) wake();
        return idle_.idle_seconds(std::chrono::steady_clock::now());
    }

private:
    // Private, so instance() is the only way to make the one Session.
    Session() = default;

    // Starts the thread at the first question and waits, that once, for its
    // first answers. The caller holds the lock.
    bool ready(std::unique_lock<std::mutex>& lock, NoAnswer& why) {
        // Only the first question gets here. The eventfd is made before the thread so loop() can
        // always poll it; non-blocking, so neither wake() nor the drain in loop() can stall.
        if (phase_ == Phase::NotStarted) {
            wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
            // Without the eventfd no thread is started and nothing else changes phase_, so every
            // later question gets this same failure.
            if (wake_fd_ < 0) {
                gone({"wayland: eventfd",
                      std::string("the Wayland connection, which has no wake-up handle (") +
                          std::strerror(errno) + ")"});
            } else {
                phase_ = Phase::Starting;
                // Detached, and it captures this, which holds only because the Session is never
                // destroyed.
                std::thread([this] { run(); }).detach();
                // wait_for lets go of the lock while waiting, so serve() or gone() can take it;
                // the predicate skips spurious wake-ups, and the wait ends at Ready, Gone or after
                // one second.
                ready_.wait_for(lock, kFirstAnswerWait, [this] { return phase_ != Phase::Starting; });
            }
        }
        // Still Starting after the wait: this question gets no answer, and later ones do not wait
        // again, since phase_ has left NotStarted.
        if (phase_ == Phase::Starting) {
            why = {"wayland: slow", "the Wayland compositor, which did not answer within a second"};
            return false;
        }
        // Also the state while the thread sits in its back-off after a lost connection; the next
        // successful serve() sets Ready again.
        if (phase_ == Phase::Gone) {
            why = failure_;
            return false;
        }
        return true;
    }

    // Adds one to the eventfd counter, which makes the thread's poll return. Only reached after
    // ready() succeeded, so wake_fd_ is valid.
    void wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_fd_, &one, sizeof one);
    }

    // The caller holds the lock.
    void gone(NoAnswer why) {
        // Clears what the dead connection had offered, so no question is answered from stale
        // values, and wakes a first question still waiting in ready().
        phase_ = Phase::Gone;
        failure_ = std::move(why);
        has_toplevels_ = false;
        has_idle_ = false;
        fullscreen_in_front_ = false;
        idle_.lost();
        ready_.notify_all();
    }

    // Builds the reason from the display's error: an errno text, or, for EPROTO, the protocol
    // error number and the interface it was raised on.
    NoAnswer connection_lost() const {
        const int code = display_ ? wl_display_get_error(display_) : 0;
        std::string reason = code ? std::strerror(code) : "no reason given";
        const wl_interface* interface = nullptr;
        std::uint32_t id = 0;
        if (code == EPROTO) {
            const std::uint32_t error = wl_display_get_protocol_error(display_, &interface, &id);
            reason = std::string("protocol error ") + std::to_string(error) + " on " +
                     (interface ? interface->name : "an unknown object");
        }
        return {"wayland: connection lost",
                "the Wayland compositor, which closed the connection (" + reason + ")"};
    }

    // The session's thread: a connection, served until it fails, then
    // another after the back-off, for as long as the process runs.
    void run() {
        // Set on the thread before the first connection, so libwayland's messages of every attempt
        // are dropped.
        wl_log_set_handler_client(&drop_wayland_log);
        // Kept across attempts, so each failure is told to the same back-off.
        ReconnectBackoff backoff;
        for (;;) {
            NoAnswer why = serve();
            disconnect();
            {
                std::lock_guard<std::mutex> guard(mutex_);
                // Success is told to the back-off only when this attempt got as far as Ready; a
                // failed connect or round trip is just another failure.
                if (phase_ == Phase::Ready) backoff.succeeded();
                // Runs after disconnect(), so the objects are gone before questions can see the
                // Gone phase.
                gone(std::move(why));
            }
            // Sleeps outside the lock, so questions keep being answered (with the failure) during
            // the back-off.
            std::this_thread::sleep_for(backoff.failed());
        }
    }

    // Connects and reads the compositor's events until the connection fails;
    // why it did.
    NoAnswer serve() {
        // With no name given, libwayland picks the socket from WAYLAND_DISPLAY.
        display_ = wl_display_connect(nullptr);
        if (display_ == nullptr)
            return {"wayland: connect", std::string("the Wayland compositor, which cannot be reached (") +
                                            std::strerror(errno) + ")"};
        registry_ = wl_display_get_registry(display_);
        // The Session is the registry's user data, which on_global casts back.
        wl_registry_add_listener(registry_, &kRegistryListener, this);
        // The first round trip brings the globals; the second, what the
        // bound ones send at once (the toplevels with their states).
        if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0)
            return connection_lost();
        {
            // Published only after both round trips, so the globals are bound and the first
            // toplevel states are in before any question reads them.
            std::lock_guard<std::mutex> guard(mutex_);
            phase_ = Phase::Ready;
            has_toplevels_ = toplevel_manager_ != nullptr || plasma_.bound();
            // Idle notifications are asked for per seat, so a notifier without a seat counts as
            // none.
            has_idle_ = seat_ != nullptr && (ext_notifier_ != nullptr || kde_idle_ != nullptr);
            ready_.notify_all();
        }
        // loop() returns only when the connection or the wait on it fails.
        return loop();
    }

    // Forgets every object of the connection and closes it. The objects are
    // only let go on this side: the connection is going, and with it all
    // the compositor holds for it.
    void disconnect() {
        // Takes the member by reference so it is left null; generic, so one lambda serves every
        // proxy type.
        const auto drop = [](auto*& proxy) {
            if (proxy != nullptr) wl_proxy_destroy(reinterpret_cast<wl_proxy*>(proxy));
            proxy = nullptr;
        };
        for (auto& toplevel : toplevels_) drop(toplevel->handle);
        toplevels_.clear();
        if (notification_) {
            drop(notification_->ext);
            drop(notification_->kde);
            // The Notification is freed after its proxies, so no callback can be left holding its
            // address.
            notification_.reset();
        }
        drop(toplevel_manager_);
        plasma_.drop();
        drop(ext_notifier_);
        drop(kde_idle_);
        drop(seat_);
        drop(registry_);
        // Closed last, since every proxy above belongs to this display.
        if (display_ != nullptr) wl_display_disconnect(display_);
        display_ = nullptr;
    }

    // Waits on the Wayland socket and the eventfd together through libwayland's prepare_read,
    // read_events and dispatch steps.
    NoAnswer loop() {
        const int fd = wl_display_get_fd(display_);
        for (;;) {
            // Runs before each wait, so a limit set by a question takes effect on the pass its
            // wake-up starts.
            rearm_if_due();
            // prepare_read refuses while events are already queued; those are dispatched first,
            // else poll could block with events waiting.
            while (wl_display_prepare_read(display_) != 0) {
                if (wl_display_dispatch_pending(display_) < 0) return connection_lost();
            }
            bool unsent = false;
            // Sends queued requests, such as a new notification. EAGAIN only means the socket is
            // full, so the rest is sent once poll reports room.
            if (wl_display_flush(display_) < 0) {
                if (errno != EAGAIN) {
                    // Each exit after a successful prepare_read must cancel the read or finish it.
                    wl_display_cancel_read(display_);
                    return connection_lost();
                }
                unsent = true;
            }
            pollfd fds[2] = {{fd, static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0},
                             {wake_fd_, POLLIN, 0}};
            // No timeout: only the compositor, room to write or a question's wake-up ends the
            // wait.
            if (poll(fds, 2, -1) < 0) {
                wl_display_cancel_read(display_);
                // The read was already cancelled, so the next pass prepares a fresh one.
                if (errno == EINTR) continue;
                return {"wayland: poll", std::string("the Wayland connection, which cannot be waited on (") +
                                             std::strerror(errno) + ")"};
            }
            // POLLERR and POLLHUP go through read_events too, so a closed socket is reported as a
            // lost connection.
            if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
                if (wl_display_read_events(display_) < 0) return connection_lost();
            } else {
                // Woken only by the eventfd or by room to write: the prepared read is given up.
                wl_display_cancel_read(display_);
            }
            if (fds[1].revents & POLLIN) {
                // One read takes the whole counter, so several wake-ups since the last pass make a
                // single pass; the descriptor is non-blocking, so nothing can stall here.
                std::uint64_t count = 0;
                [[maybe_unused]] const auto got = read(wake_fd_, &count, sizeof count);
            }
            // Runs the callbacks for what read_events queued, on this thread.
            if (wl_display_dispatch_pending(display_) < 0) return connection_lost();
        }
    }

    // A notification for the limit the last question asked with, when that
    // changed; the one before is destroyed first, so none of its events come.
    void rearm_if_due() {
        // The limit and generation are copied under the lock and the Wayland requests made after
        // it is let go.
        std::uint32_t timeout = 0;
        std::uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (!has_idle_ || !idle_.arm_due()) return;
            timeout = idle_.timeout_ms();
            generation = idle_.armed();
        }
        // Unlike disconnect(), these send destroy and release requests, so the compositor stops
        // that notification.
        if (notification_) {
            if (notification_->ext) ext_idle_notification_v1_destroy(notification_->ext);
            if (notification_->kde) org_kde_kwin_idle_timeout_release(notification_->kde);
        }
        notification_ = std::make_unique<Notification>();
        notification_->session = this;
        notification_->generation = generation;
        // ext-idle-notify is used whenever it was bound; the KDE interface only without it.
        if (ext_notifier_) {
            notification_->ext = ext_idle_notifier_v1_get_idle_notification(ext_notifier_, timeout, seat_);
            ext_idle_notification_v1_add_listener(notification_->ext, &kExtIdleListener, notification_.get());
        } else {
            notification_->kde = org_kde_kwin_idle_get_idle_timeout(kde_idle_, seat_, timeout);
            org_kde_kwin_idle_timeout_add_listener(notification_->kde, &kKdeIdleListener,
                                                   notification_.get());
        }
    }

    // The time is taken when the compositor's event is dispatched, and the notification's
    // generation goes with it.
    void idled(const Notification& n) {
        std::lock_guard<std::mutex> guard(mutex_);
        idle_.idled(n.generation, std::chrono::steady_clock::now());
    }

    void resumed(const Notification& n) {
        std::lock_guard<std::mutex> guard(mutex_);
        idle_.resumed(n.generation);
    }

    // Counted from the thread's own objects without the lock, then published under it: true when
    // the Plasma list reports it or any wlr toplevel is both activated and full screen.
    void toplevels_changed() {
        const bool any = plasma_.fullscreen_in_front() ||
                         std::any_of(toplevels_.begin(), toplevels_.end(),
                                     [](const auto& t) { return t->activated && t->fullscreen; });
        std::lock_guard<std::mutex> guard(mutex_);
        fullscreen_in_front_ = any;
    }

    // The Toplevel is freed by the erase, so on_closed must not touch it after this returns;
    // recounting drops a closed full-screen window from the answer.
    void forget(Toplevel* toplevel) {
        zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
        std::erase_if(toplevels_, [toplevel](const auto& t) { return t.get() == toplevel; });
        toplevels_changed();
    }

    // --- the compositor's events ---

    static void on_global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                          std::uint32_t version) {
        // Only the first global of each interface is bound; later ones are passed to plasma_ like
        // any other.
        auto* self = static_cast<Session*>(data);
        const std::string_view which(interface);
        if (which == wl_seat_interface.name && self->seat_ == nullptr) {
            self->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        } else if (which == ext_idle_notifier_v1_interface.name && self->ext_notifier_ == nullptr) {
            self->ext_notifier_ = static_cast<ext_idle_notifier_v1*>(
                wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
        } else if (which == org_kde_kwin_idle_interface.name && self->kde_idle_ == nullptr) {
            self->kde_idle_ = static_cast<org_kde_kwin_idle*>(
                wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
        } else if (which == zwlr_foreign_toplevel_manager_v1_interface.name && version >= 2 &&
                   self->toplevel_manager_ == nullptr) {
            // Version 2 brought the full-screen state; 3 is all this knows.
            self->toplevel_manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                                 std::min<std::uint32_t>(version, 3)));
            zwlr_foreign_toplevel_manager_v1_add_listener(self->toplevel_manager_, &kManagerListener, self);
        } else {
            // Every global not taken above is offered to the Plasma window list, which decides for
            // itself.
            self->plasma_.offer(registry, name, which, version);
        }
    }

    // Removal of a global is not followed; a bound object stays until the connection ends.
    static void on_global_remove(void*, wl_registry*, std::uint32_t) {}

    // A new window: its Toplevel becomes the handle's listener data, and its states arrive later
    // as state events closed by done.
    static void on_toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                            zwlr_foreign_toplevel_handle_v1* handle) {
        auto* self = static_cast<Session*>(data);
        auto toplevel = std::make_unique<Toplevel>();
        toplevel->session = self;
        toplevel->handle = handle;
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevelListener, toplevel.get());
        self->toplevels_.push_back(std::move(toplevel));
    }

    // The compositor ended the list: the manager is destroyed and the toplevel list counted as
    // gone, with no window in front full screen.
    static void on_manager_finished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
        auto* self = static_cast<Session*>(data);
        zwlr_foreign_toplevel_manager_v1_destroy(manager);
        self->toplevel_manager_ = nullptr;
        std::lock_guard<std::mutex> guard(self->mutex_);
        self->has_toplevels_ = false;
        self->fullscreen_in_front_ = false;
    }

    // These events are not used, but every slot of the listener struct must point at a function.
    static void on_title(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void on_app_id(void*, zwlr_foreign_toplevel_handle_v1*, const char*) {}
    static void on_output_enter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void on_output_leave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
    static void on_parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

    // The states come as an array of 32-bit values; an array of 8 bytes holds two states. Both
    // flags are reset first, so a state missing from the array counts as off.
    static void on_state(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
        auto* toplevel = static_cast<Toplevel*>(data);
        toplevel->next_activated = false;
        toplevel->next_fullscreen = false;
        const auto* values = static_cast<const std::uint32_t*>(states->data);
        for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
            if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) toplevel->next_activated = true;
            if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN)
                toplevel->next_fullscreen = true;
        }
    }

    // The collected states take effect here, and the full-screen answer is counted again.
    static void on_done(void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* toplevel = static_cast<Toplevel*>(data);
        toplevel->activated = toplevel->next_activated;
        toplevel->fullscreen = toplevel->next_fullscreen;
        toplevel->session->toplevels_changed();
    }

    static void on_closed(void* data, zwlr_foreign_toplevel_handle_v1*) {
        auto* toplevel = static_cast<Toplevel*>(data);
        toplevel->session->forget(toplevel);
    }

    // Both idle interfaces lead to the same idled and resumed handlers.
    static void on_ext_idled(void* data, ext_idle_notification_v1*) {
        auto* n = static_cast<Notification*>(data);
        n->session->idled(*n);
    }
    static void on_ext_resumed(void* data, ext_idle_notification_v1*) {
        auto* n = static_cast<Notification*>(data);
        n->session->resumed(*n);
    }
    static void on_kde_idle(void* data, org_kde_kwin_idle_timeout*) {
        auto* n = static_cast<Notification*>(data);
        n->session->idled(*n);
    }
    static void on_kde_resumed(void* data, org_kde_kwin_idle_timeout*) {
        auto* n = static_cast<Notification*>(data);
        n->session->resumed(*n);
    }

    // Each listener's entries follow the order of the interface's events; kToplevelListener lists
    // parent last for that reason.
    static constexpr wl_registry_listener kRegistryListener{&on_global, &on_global_remove};
    static constexpr zwlr_foreign_toplevel_manager_v1_listener kManagerListener{&on_toplevel,
                                                                                &on_manager_finished};
    static constexpr zwlr_foreign_toplevel_handle_v1_listener kToplevelListener{
        &on_title, &on_app_id, &on_output_enter, &on_output_leave,
        &on_state, &on_done,   &on_closed,       &on_parent};
    static constexpr ext_idle_notification_v1_listener kExtIdleListener{&on_ext_idled, &on_ext_resumed};
    static constexpr org_kde_kwin_idle_timeout_listener kKdeIdleListener{&on_kde_idle, &on_kde_resumed};

    // Shared with the questions, under the mutex.
    enum class Phase { NotStarted, Starting, Ready, Gone };
    // Guards everything down to wake_fd_, and is the lock ready_ waits with.
    std::mutex mutex_;
    // Signalled when the first connection reaches Ready or the thread gives up.
    std::condition_variable ready_;
    Phase phase_ = Phase::NotStarted;
    // Why the last attempt failed, handed to every question while phase_ is Gone.
    NoAnswer failure_;
    bool has_toplevels_ = false;
    bool has_idle_ = false;
    bool fullscreen_in_front_ = false;
    CompositorIdle idle_;
    // Set once before the thread starts and never changed after, so the thread reads it without
    // the lock.
    int wake_fd_ = -1;

    // The thread's own.
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    wl_seat* seat_ = nullptr;
    ext_idle_notifier_v1* ext_notifier_ = nullptr;
    org_kde_kwin_idle* kde_idle_ = nullptr;
    zwlr_foreign_toplevel_manager_v1* toplevel_manager_ = nullptr;
    std::vector<std::unique_ptr<Toplevel>> toplevels_;
    // Calls back into the Session when the Plasma window list changes, to recount the answer.
    PlasmaWindowList plasma_{[this] { toplevels_changed(); }};
    // The current idle notification; null until the first arming and after disconnect().
    std::unique_ptr<Notification> notification_;
};

}  // namespace

// An empty WAYLAND_DISPLAY counts the same as an unset one.
bool in_wayland_session() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return wayland != nullptr && *wayland != '\0';
}

// The first call of either question may block up to kFirstAnswerWait while the connection is made.
std::optional<bool> compositor_fullscreen_in_front(NoAnswer& why) {
    return Session::instance().fullscreen_in_front(why);
}

std::optional<std::uint64_t> compositor_idle_seconds(std::uint64_t limit_seconds, NoAnswer& why) {
    return Session::instance().idle_seconds(limit_seconds, why);
}

}  // namespace wempo::platform
