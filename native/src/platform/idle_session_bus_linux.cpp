// The idle services of the desktops that have one on the session bus.
#include "platform/idle_session_bus.h"
#include "platform/session_bus.h"

namespace wempo::platform {

namespace {

// Asked once a pass; an answer later than this counts as none.
constexpr int kBudgetMs = 1000;

const BusCall kSources[] = {
    {{"org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core", "org.gnome.Mutter.IdleMonitor",
      "GetIdletime"},
     std::nullopt},
    {{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver",
      "GetSessionIdleTime"},
     std::nullopt},
};

}  // namespace

std::optional<std::uint64_t> session_bus_idle_millis(std::vector<NoAnswer>& why) {
    return first_session_bus_answer(kSources, BusAnswerType::Unsigned, kBudgetMs, why);
}

}  // namespace wempo::platform
