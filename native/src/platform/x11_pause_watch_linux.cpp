// The X connection of the pause tests. Only the watch's own thread touches
// the connection; the questions, asked on the scheduler thread, read and
// write the shared part under the mutex and wake the thread through an
// eventfd when it has something to do (a new away limit, a first full-screen
// question). In steady state nothing is sent: the thread sleeps in poll()
// until the X server tells a change.
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/randr.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/error_line.h"
#include "core/fullscreen_rules.h"
#include "core/fullscreen_watch.h"
#include "core/idle_alarm.h"
#include "core/reconnect_backoff.h"
#include "platform/x11_pause_watch.h"

namespace wempo::platform {

namespace {

// How long the first question (and one with another limit) waits for the
// thread's answer; an X server that takes longer is one that cannot tell.
constexpr auto kAnswerWait = std::chrono::seconds(1);

// The windows between the active window and the root: the window manager's
// frame, seldom more than two deep; a deeper tree is not followed further.
constexpr int kMostFrames = 8;

template <class Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
Owned<Reply> own(Reply* reply) {
    return Owned<Reply>(reply, &std::free);
}

// The core protocol's error names, as Xlib words them.
std::string error_text(std::uint8_t code) {
    static constexpr const char* kNames[] = {
        nullptr,
        "BadRequest (invalid request code or no such operation)",
        "BadValue (integer parameter out of range for operation)",
        "BadWindow (invalid Window parameter)",
        "BadPixmap (invalid Pixmap parameter)",
        "BadAtom (invalid Atom parameter)",
        "BadCursor (invalid Cursor parameter)",
        "BadFont (invalid Font parameter)",
        "BadMatch (invalid parameter attributes)",
        "BadDrawable (invalid Pixmap or Window parameter)",
        "BadAccess (attempt to access private resource denied)",
        "BadAlloc (insufficient resources for operation)",
        "BadColor (invalid Colormap parameter)",
        "BadGC (invalid GC parameter)",
        "BadIDChoice (invalid resource ID chosen for this connection)",
        "BadName (named color or font does not exist)",
        "BadLength (poly request too large or internal Xlib length error)",
        "BadImplementation (server does not implement operation)",
    };
    if (code < std::size(kNames) && kNames[code] != nullptr) return kNames[code];
    return "error " + std::to_string(code);
}

std::string connection_error_text(int code) {
    switch (code) {
        case XCB_CONN_ERROR:
            return "a socket error, or the server closed it";
        case XCB_CONN_CLOSED_EXT_NOTSUPPORTED:
            return "an extension it lacks";
        case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
            return "no memory left";
        case XCB_CONN_CLOSED_REQ_LEN_EXCEED:
            return "a request too long";
        case XCB_CONN_CLOSED_PARSE_ERR:
            return "a display name it could not read";
        case XCB_CONN_CLOSED_INVALID_SCREEN:
            return "no such screen";
        default:
            return "error " + std::to_string(code);
    }
}

// An error in answer to a request of the full-screen test: the window it asks
// about may have gone meanwhile. Told once per kind.
void report_dropped(const xcb_generic_error_t& error) {
    report_once("full screen: X error " + std::to_string(error.error_code),
                "full-screen test: dropped an X error: " + error_text(error.error_code) + " (request " +
                    std::to_string(error.major_code) + "); such a window counts as not full screen");
}

std::int64_t from_sync(const xcb_sync_int64_t& v) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(v.hi)) << 32) |
                                     v.lo);
}

// The atoms the full-screen test reads, in one order.
enum AtomIndex {
    kActiveWindow,
    kWindowType,
    kTypeDesktop,
    kTypeDock,
    kState,
    kStateFullscreen,
    kStateMaximizedVert,
    kStateMaximizedHorz,
    kFrameExtents,
    kMotifHints,
    kGtkFrameExtents,
    kAtomCount
};
constexpr const char* kAtomNames[kAtomCount] = {
    "_NET_ACTIVE_WINDOW",
    "_NET_WM_WINDOW_TYPE",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_STATE",
    "_NET_WM_STATE_FULLSCREEN",
    "_NET_WM_STATE_MAXIMIZED_VERT",
    "_NET_WM_STATE_MAXIMIZED_HORZ",
    "_NET_FRAME_EXTENTS",
    "_MOTIF_WM_HINTS",
    "_GTK_FRAME_EXTENTS",
};

class Watch {
public:
    // Lives as long as the process: its thread never stops.
    static Watch& instance() {
        static Watch* watch = new Watch();
        return *watch;
    }

    // Only the first question of each test, and one with another limit,
    // wait for the thread; any other reads what it last saw, even while an X
    // server that does not answer keeps the thread connecting.
    std::optional<std::uint64_t> idle_seconds(std::uint64_t limit_seconds, NoAnswer& why) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto until = std::chrono::steady_clock::now() + kAnswerWait;
        start();
        const bool changed = idle_.want_limit(limit_seconds);
        if (changed) wake();
        if (changed)
            answered_.wait_until(lock, until, [this] {
                return phase_ == Phase::Down ||
                       (phase_ == Phase::Up && (!has_idle_counter_ || idle_.answered()));
            });
        if (!usable(why)) return std::nullopt;
        if (!has_idle_counter_) {
            why = {"no IDLETIME counter", "the X server has no IDLETIME counter (XSync)"};
            return std::nullopt;
        }
        return idle_.idle_seconds(std::chrono::steady_clock::now());
    }

    std::optional<bool> fullscreen(NoAnswer& why) {
        std::unique_lock<std::mutex> lock(mutex_);
        const auto until = std::chrono::steady_clock::now() + kAnswerWait;
        start();
        const bool first = !fullscreen_wanted_;
        if (first) {
            fullscreen_wanted_ = true;
            wake();
        }
        if (first)
            answered_.wait_until(lock, until, [this] {
                return phase_ == Phase::Down || (phase_ == Phase::Up && fullscreen_known_);
            });
        if (!usable(why)) return std::nullopt;
        return fullscreen_;
    }

private:
    enum class Phase { NotStarted, Connecting, Up, Down };

    Watch() = default;

    // --- the questions' side; the caller holds the lock ---

    void start() {
        if (phase_ != Phase::NotStarted) return;
        wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (wake_fd_ < 0) {
            phase_ = Phase::Down;
            failure_ = {"eventfd",
                        std::string("the X connection has no wake-up handle (") + std::strerror(errno) + ")"};
            return;
        }
        phase_ = Phase::Connecting;
        std::thread([this] { run(); }).detach();
    }

    bool usable(NoAnswer& why) const {
        if (phase_ == Phase::Up) return true;
        if (phase_ == Phase::Down)
            why = failure_;
        else
            why = {"X: slow", "the X server, which did not answer within a second"};
        return false;
    }

    void wake() {
        if (wake_fd_ < 0) return;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = write(wake_fd_, &one, sizeof one);
    }

    // --- the thread ---

    void run() {
        ReconnectBackoff backoff;
        for (;;) {
            const NoAnswer why = serve(backoff);
            {
                std::lock_guard<std::mutex> guard(mutex_);
                phase_ = Phase::Down;
                failure_ = why;
                idle_.lost();
                fullscreen_known_ = false;
                fullscreen_ = false;
                has_idle_counter_ = false;
                answered_.notify_all();
            }
            std::this_thread::sleep_for(backoff.failed());
        }
    }

    // Connects, and answers from the X server's events until the connection
    // breaks; why it could not connect, or why it broke.
    NoAnswer serve(ReconnectBackoff& backoff) {
        int screen_number = 0;
        c_ = xcb_connect(nullptr, &screen_number);
        if (xcb_connection_has_error(c_)) {
            xcb_disconnect(c_);
            c_ = nullptr;
            return {"no X display", "cannot open the X display"};
        }
        backoff.succeeded();
        set_up(screen_number);
        {
            std::lock_guard<std::mutex> guard(mutex_);
            phase_ = Phase::Up;
            has_idle_counter_ = idle_counter_ != 0;
            answered_.notify_all();
        }
        const int code = loop();
        xcb_disconnect(c_);
        c_ = nullptr;
        // Told here, once, rather than by each test that then asks.
        const std::string reason = connection_error_text(code);
        report_once("X: connection lost", "pause tests: lost the connection to the X server (" + reason +
                                              "); nothing it tells pauses reminders until it is made again");
        return {"", "the X server, whose connection broke (" + reason + ")"};
    }

    void set_up(int screen_number) {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screen_number && screens.rem > 0; ++i) xcb_screen_next(&screens);
        root_ = screens.rem > 0 ? screens.data->root : 0;

        xcb_intern_atom_cookie_t cookies[kAtomCount];
        for (int i = 0; i < kAtomCount; ++i)
            cookies[i] =
                xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
        for (int i = 0; i < kAtomCount; ++i) {
            auto reply = own(xcb_intern_atom_reply(c_, cookies[i], nullptr));
            atoms_[i] = reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
        }
        watch_.emplace(root_, atoms_[kActiveWindow],
                       std::vector<std::uint32_t>{atoms_[kWindowType], atoms_[kState], atoms_[kFrameExtents],
                                                  atoms_[kMotifHints], atoms_[kGtkFrameExtents]});
        watching_ = false;
        find_again_ = false;
        read_again_ = false;

        idle_counter_ = find_idle_counter();
        alarm_ = 0;

        has_monitors_ = false;
        randr_event_ = -1;
        const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c_, &xcb_randr_id);
        if (randr != nullptr && randr->present) {
            auto version = own(xcb_randr_query_version_reply(c_, xcb_randr_query_version(c_, 1, 5), nullptr));
            if (version) {
                randr_event_ = randr->first_event;
                has_monitors_ = version->major_version > 1 ||
                                (version->major_version == 1 && version->minor_version >= 5);
            }
        }
    }

    // The IDLETIME system counter; 0 when the server has none.
    std::uint32_t find_idle_counter() {
        sync_event_ = -1;
        const xcb_query_extension_reply_t* sync = xcb_get_extension_data(c_, &xcb_sync_id);
        if (sync == nullptr || !sync->present) return 0;
        auto version = own(xcb_sync_initialize_reply(
            c_, xcb_sync_initialize(c_, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION), nullptr));
        if (!version) return 0;
        sync_event_ = sync->first_event;
        auto list = own(xcb_sync_list_system_counters_reply(c_, xcb_sync_list_system_counters(c_), nullptr));
        if (!list) return 0;
        // Read by hand: each entry is padded to four bytes, which libxcb's
        // iterator over them does not skip in every version.
        const auto* p = reinterpret_cast<const std::uint8_t*>(list.get() + 1);
        const auto* end =
            reinterpret_cast<const std::uint8_t*>(list.get()) + 32 + 4 * std::size_t{list->length};
        constexpr std::size_t kHead = 14;  // counter (4), resolution (8), name length (2)
        for (std::uint32_t i = 0; i < list->counters_len && p + kHead <= end; ++i) {
            std::uint32_t counter = 0;
            std::uint16_t length = 0;
            std::memcpy(&counter, p, sizeof counter);
            std::memcpy(&length, p + 12, sizeof length);
            if (p + kHead + length > end) break;
            if (std::string_view(reinterpret_cast<const char*>(p + kHead), length) == "IDLETIME")
                return counter;
            p += (kHead + length + 3) & ~std::size_t{3};
        }
        return 0;
    }

    // Until the connection breaks; then its error code.
    int loop() {
        const int fd = xcb_get_file_descriptor(c_);
        for (;;) {
            const bool acted = act();
            const bool got = drain();
            if (const int code = xcb_connection_has_error(c_)) return code;
            if (acted || got) continue;
            xcb_flush(c_);
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) {
                report_once("X: poll", std::string("pause tests: cannot wait on the X connection (") +
                                           std::strerror(errno) + "); it is made again");
                return XCB_CONN_ERROR;
            }
            if (fds[1].revents & POLLIN) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto got_count = read(wake_fd_, &count, sizeof count);
            }
        }
    }

    // Handles every event that has come; whether there was any.
    bool drain() {
        bool any = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            any = true;
            handle(*event);
            std::free(event);
        }
        return any;
    }

    // Does what the questions and the events asked for; whether it did anything.
    bool act() {
        bool acted = false;
        std::optional<IdleAlarm::Trigger> send;
        std::optional<IdleAlarm::Trigger> check;
        bool watch = false;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (idle_counter_ != 0) {
                send = idle_.due();
                if (send) idle_.sent(*send);
                if (!idle_.answered()) check = send ? send : idle_.last_sent();
            }
            watch = fullscreen_wanted_ && !watching_;
        }
        if (send) {
            set_alarm(*send);
            acted = true;
        }
        if (check) {
            // Once this is answered, an alarm that held at once has fired,
            // and its event is in the queue before the answer.
            std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
            drain();
            std::lock_guard<std::mutex> guard(mutex_);
            idle_.settled(*check);
            answered_.notify_all();
            acted = true;
        }
        if (watch) {
            start_watching();
            acted = true;
        }
        if (find_again_ || read_again_) {
            work_out_fullscreen();
            acted = true;
        }
        return acted;
    }

    void set_alarm(const IdleAlarm::Trigger& t) {
        const auto value = static_cast<std::uint64_t>(t.value);
        const std::uint32_t hi = static_cast<std::uint32_t>(value >> 32);
        const std::uint32_t lo = static_cast<std::uint32_t>(value);
        const std::uint32_t test = t.test == IdleAlarm::Trigger::Test::AtLeast
                                       ? XCB_SYNC_TESTTYPE_POSITIVE_COMPARISON
                                       : XCB_SYNC_TESTTYPE_NEGATIVE_COMPARISON;
        if (alarm_ == 0) {
            // A delta of 0: having fired, the alarm rests until it is set again.
            alarm_ = xcb_generate_id(c_);
            const std::uint32_t values[] = {
                idle_counter_, XCB_SYNC_VALUETYPE_ABSOLUTE, hi, lo, test, 0, 0, 1};
            xcb_sync_create_alarm(c_, alarm_,
                                  XCB_SYNC_CA_COUNTER | XCB_SYNC_CA_VALUE_TYPE | XCB_SYNC_CA_VALUE |
                                      XCB_SYNC_CA_TEST_TYPE | XCB_SYNC_CA_DELTA | XCB_SYNC_CA_EVENTS,
                                  values);
        } else {
            const std::uint32_t values[] = {hi, lo, test};
            xcb_sync_change_alarm(c_, alarm_, XCB_SYNC_CA_VALUE | XCB_SYNC_CA_TEST_TYPE, values);
        }
    }

    void start_watching() {
        watching_ = true;
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
        if (randr_event_ >= 0)
            xcb_randr_select_input(c_, root_,
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
        find_again_ = true;
    }

    void handle(const xcb_generic_event_t& event) {
        const std::uint8_t type = event.response_type & 0x7f;
        FullscreenWatch::Step step = FullscreenWatch::Step::Nothing;
        if (type == 0) {
            // An error of a request whose answer nobody waits for: a
            // selection or an alarm setting the server refused.
            const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
            report_once("X: request error " + std::to_string(error.error_code),
                        "pause tests: dropped an X error: " + error_text(error.error_code) + " (request " +
                            std::to_string(error.major_code) + ")");
            return;
        }
        if (sync_event_ >= 0 && type == sync_event_ + XCB_SYNC_ALARM_NOTIFY) {
            const auto& alarm = reinterpret_cast<const xcb_sync_alarm_notify_event_t&>(event);
            if (alarm.alarm != alarm_) return;
            std::lock_guard<std::mutex> guard(mutex_);
            idle_.fired(from_sync(alarm.counter_value), from_sync(alarm.alarm_value),
                        std::chrono::steady_clock::now());
            return;
        }
        if (!watching_) return;
        if (randr_event_ >= 0 && (type == randr_event_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                                  type == randr_event_ + XCB_RANDR_NOTIFY)) {
            read_again_ = true;
            return;
        }
        switch (type) {
            case XCB_PROPERTY_NOTIFY: {
                const auto& e = reinterpret_cast<const xcb_property_notify_event_t&>(event);
                step = watch_->property_changed(e.window, e.atom);
                break;
            }
            case XCB_CONFIGURE_NOTIFY:
                step =
                    watch_->configured(reinterpret_cast<const xcb_configure_notify_event_t&>(event).window);
                break;
            case XCB_REPARENT_NOTIFY:
                step = watch_->reparented(reinterpret_cast<const xcb_reparent_notify_event_t&>(event).window);
                break;
            case XCB_DESTROY_NOTIFY:
                step = watch_->destroyed(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
                break;
            default:
                break;
        }
        if (step == FullscreenWatch::Step::ReadAgain) read_again_ = true;
        if (step == FullscreenWatch::Step::FindActiveAgain) find_again_ = true;
    }

    // --- the full-screen test ---

    void work_out_fullscreen() {
        if (find_again_) {
            find_again_ = false;
            read_again_ = true;
            rewatch();
        }
        if (!read_again_) return;
        read_again_ = false;
        const std::uint32_t window = watch_->active();
        const bool answer = window != 0 && !watch_->active_gone() && active_window_counts(window);
        if (!read_errors_.empty()) {
            // A window destroyed while it was read (or no longer the active
            // one) is no failure: its events came before the errors, and the
            // answer is worked out again from them. What is left is a window
            // manager naming a window that is not there.
            drain();
            if (!find_again_ && !watch_->active_gone() && watch_->active() == window)
                for (const xcb_generic_error_t& error : read_errors_) report_dropped(error);
            read_errors_.clear();
        }
        std::lock_guard<std::mutex> guard(mutex_);
        fullscreen_ = answer;
        fullscreen_known_ = true;
        answered_.notify_all();
    }

    // Selects the events of the window now active and of its frames, and
    // drops those of the windows watched before. Selected first, then read:
    // a change after the selection comes as an event, one before it is read.
    void rewatch() {
        std::uint32_t active = 0;
        {
            auto reply = own(xcb_get_property_reply(
                c_, xcb_get_property(c_, 0, root_, atoms_[kActiveWindow], XCB_ATOM_WINDOW, 0, 1), nullptr));
            if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4)
                std::memcpy(&active, xcb_get_property_value(reply.get()), sizeof active);
        }
        std::vector<std::uint32_t> frames;
        if (active != 0 && active != root_) {
            std::uint32_t window = active;
            for (int depth = 0; depth < kMostFrames; ++depth) {
                xcb_generic_error_t* error = nullptr;
                auto tree = own(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), &error));
                std::free(error);  // the window went meanwhile: its events will tell
                if (!tree || tree->parent == XCB_WINDOW_NONE || tree->parent == root_) break;
                window = tree->parent;
                frames.push_back(window);
            }
        }
        const FullscreenWatch::Changes changes = watch_->watch(active, frames);
        for (std::uint32_t window : changes.deselect) select(window, 0);
        for (const auto& w : changes.select)
            select(w.id, w.active ? XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY
                                  : XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    }

    // A window that has gone meanwhile refuses the selection; that is no failure.
    void select(std::uint32_t window, std::uint32_t mask) {
        const xcb_void_cookie_t cookie =
            xcb_change_window_attributes_checked(c_, window, XCB_CW_EVENT_MASK, &mask);
        xcb_discard_reply(c_, cookie.sequence);
    }

    void keep_error(xcb_generic_error_t* error) {
        if (error == nullptr) return;
        read_errors_.push_back(*error);
        std::free(error);
    }

    CardinalList cardinals(xcb_get_property_cookie_t cookie) {
        xcb_generic_error_t* error = nullptr;
        auto reply = own(xcb_get_property_reply(c_, cookie, &error));
        keep_error(error);
        if (!reply || reply->type == XCB_ATOM_NONE || reply->format != 32) return std::nullopt;
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        return std::vector<std::uint32_t>(values, values + count);
    }

    static bool holds(const CardinalList& list, std::uint32_t atom) {
        return list && atom != XCB_ATOM_NONE && std::find(list->begin(), list->end(), atom) != list->end();
    }

    bool active_window_counts(std::uint32_t window) {
        const auto ask = [&](AtomIndex property, std::uint32_t type) {
            return xcb_get_property(c_, 0, window, atoms_[property], type, 0, 64);
        };
        // One round trip for the properties...
        const auto types_cookie = ask(kWindowType, XCB_ATOM_ATOM);
        const auto states_cookie = ask(kState, XCB_ATOM_ATOM);
        const auto frame_cookie = ask(kFrameExtents, XCB_ATOM_CARDINAL);
        const auto motif_cookie = ask(kMotifHints, atoms_[kMotifHints]);
        const auto shadows_cookie = ask(kGtkFrameExtents, XCB_ATOM_CARDINAL);
        const CardinalList types = cardinals(types_cookie);
        const CardinalList states = cardinals(states_cookie);
        ActiveWindowFacts facts;
        facts.desktop_or_dock = holds(types, atoms_[kTypeDesktop]) || holds(types, atoms_[kTypeDock]);
        facts.fullscreen = holds(states, atoms_[kStateFullscreen]);
        facts.maximized =
            holds(states, atoms_[kStateMaximizedVert]) || holds(states, atoms_[kStateMaximizedHorz]);
        facts.frame_extents = cardinals(frame_cookie);
        facts.motif_hints = cardinals(motif_cookie);
        facts.drawn_shadows = cardinals(shadows_cookie);
        if (!needs_area(facts)) return counts_as_fullscreen(facts, {}, {});

        // ...and, only when they do not decide, one for the place and the monitors.
        const auto geometry_cookie = xcb_get_geometry(c_, window);
        const auto place_cookie = xcb_translate_coordinates(c_, window, root_, 0, 0);
        const auto root_cookie = xcb_get_geometry(c_, root_);
        std::optional<xcb_randr_get_monitors_cookie_t> monitors_cookie;
        if (has_monitors_) monitors_cookie = xcb_randr_get_monitors(c_, root_, 1);

        xcb_generic_error_t* error = nullptr;
        auto geometry = own(xcb_get_geometry_reply(c_, geometry_cookie, &error));
        keep_error(error);
        error = nullptr;
        auto place = own(xcb_translate_coordinates_reply(c_, place_cookie, &error));
        keep_error(error);
        auto root = own(xcb_get_geometry_reply(c_, root_cookie, nullptr));
        std::vector<ScreenRect> monitors;
        if (monitors_cookie) {
            auto reply = own(xcb_randr_get_monitors_reply(c_, *monitors_cookie, nullptr));
            if (reply)
                for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
                     xcb_randr_monitor_info_next(&it))
                    monitors.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
        }
        if (geometry && place)
            facts.area = ScreenRect{place->dst_x, place->dst_y, geometry->width, geometry->height};
        const ScreenRect root_area = root ? ScreenRect{0, 0, root->width, root->height} : ScreenRect{};
        return counts_as_fullscreen(facts, monitors, root_area);
    }

    // --- shared with the questions, under the mutex ---
    std::mutex mutex_;
    std::condition_variable answered_;
    Phase phase_ = Phase::NotStarted;
    NoAnswer failure_;
    int wake_fd_ = -1;
    bool has_idle_counter_ = false;
    IdleAlarm idle_;
    bool fullscreen_wanted_ = false;
    bool fullscreen_known_ = false;
    bool fullscreen_ = false;

    // --- the thread's own ---
    xcb_connection_t* c_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t atoms_[kAtomCount] = {};
    std::uint32_t idle_counter_ = 0;
    std::uint32_t alarm_ = 0;
    int sync_event_ = -1;
    int randr_event_ = -1;
    bool has_monitors_ = false;
    std::optional<FullscreenWatch> watch_;
    bool watching_ = false;
    bool find_again_ = false;
    bool read_again_ = false;
    std::vector<xcb_generic_error_t> read_errors_;  // of the last reading of the active window
};

}  // namespace

std::optional<std::uint64_t> x11_idle_seconds(std::uint64_t limit_seconds, NoAnswer& why) {
    return Watch::instance().idle_seconds(limit_seconds, why);
}

std::optional<bool> x11_fullscreen_in_front(NoAnswer& why) { return Watch::instance().fullscreen(why); }

}  // namespace wempo::platform
