#include "engine/popup_window.h"

#include <chrono>
#include <limits>
#include <mutex>

#include "core/state.h"
#include "engine/popup_placement.h"
#include "engine/popup_scripts.h"

namespace wempo {

namespace {

constexpr const char* kPopup = "popup";
constexpr Millis kStep{100};
constexpr std::chrono::seconds kGap{5};

bool stopped(const Flag& running) { return running && !running->load(); }

// Waits until 5 whole seconds have passed since the last popup was hidden.
// False when the running flag turned false first: the popup is given up.
bool wait_for_gap(Clock& clock, const Flag& running) {
    std::optional<MonoTime> hidden = last_popup_hidden().get();
    if (!hidden) return true;
    for (;;) {
        if (std::chrono::duration_cast<std::chrono::seconds>(clock.monotonic_now() - *hidden) >= kGap)
            return true;
        if (stopped(running)) return false;
        clock.sleep_for(kStep);
    }
}

void place(Shell& shell, const std::string& position, PopupSize size) {
    std::optional<MonitorInfo> monitor = shell.query_window_monitor(kPopup);
    if (!monitor) return;  // the window stays where it was
    PopupCorner corner = popup_corner(*monitor, position, size);
    shell.set_window_position(kPopup, corner.x, corner.y);
}

void count_down(Clock& clock, std::uint64_t duration_secs, const Flag& popup_dismissed, const Flag& running) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t steps = duration_secs > kMax / 10 ? kMax : duration_secs * 10;
    for (std::uint64_t i = 0; i < steps; ++i) {
        if (stopped(running)) return;
        if (popup_dismissed->load()) return;
        clock.sleep_for(kStep);
    }
}

}  // namespace

void show_popup_window(Shell& shell, const std::string& popup_type, const std::string& title,
                       const std::string& subtitle, std::uint64_t duration_secs, bool sound_on,
                       double sound_volume, bool dark, const std::string& position, const std::string& size,
                       const Flag& popup_dismissed, const Flag& running,
                       const BeforeShowing& before_showing) {
    // A holder that throws releases the lock on the way out, so a failed
    // popup never blocks the next one.
    std::lock_guard<std::mutex> turn(popup_lock());
    Clock& clock = shell.clock();

    if (!shell.find_window(kPopup)) return;
    if (!wait_for_gap(clock, running)) return;
    // The caller's last word comes after the wait: what held while it waited
    // is known only now.
    if (before_showing && !before_showing()) return;

    shell.hide_window(kPopup);
    clock.sleep_for(kStep);

    PopupSize window_size = popup_window_size(size);
    shell.set_window_size(kPopup, window_size.width, window_size.height);

    shell.run_window_script(
        kPopup, prepare_script(dark, size, popup_data_json(popup_type, title, subtitle, duration_secs)));
    clock.sleep_for(kStep);

    place(shell, position, window_size);

    popup_dismissed->store(false);
    last_popup_shown().set(clock.unix_time_now());
    shell.show_window(kPopup);
    clock.sleep_for(Millis{30});

    shell.run_window_script(kPopup, reveal_script(sound_on, sound_volume));

    count_down(clock, duration_secs, popup_dismissed, running);

    shell.run_window_script(kPopup, kFadeOutScript);
    clock.sleep_for(Millis{200});  // the page fades the card out meanwhile

    shell.hide_window(kPopup);
    last_popup_hidden().set(clock.monotonic_now());
}

}  // namespace wempo
