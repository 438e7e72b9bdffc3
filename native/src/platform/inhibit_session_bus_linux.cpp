#include "platform/inhibit_session_bus.h"
#include "platform/session_bus.h"

namespace wempo::platform {

namespace {

constexpr int kBudgetMs = 1000;
// GsmInhibitorFlag: inhibit the session being marked as idle.
constexpr std::uint32_t kInhibitIdle = 8;

const BusCall kSources[] = {
    {{"org.gnome.SessionManager", "/org/gnome/SessionManager", "org.gnome.SessionManager", "IsInhibited"},
     kInhibitIdle},
    {{"org.freedesktop.PowerManagement", "/org/freedesktop/PowerManagement/Inhibit",
      "org.freedesktop.PowerManagement.Inhibit", "HasInhibit"},
     std::nullopt},
};

}  // namespace

std::optional<bool> session_bus_idle_inhibited(std::vector<NoAnswer>& why) {
    auto answer = first_session_bus_answer(kSources, BusAnswerType::Boolean, kBudgetMs, why);
    if (!answer) return std::nullopt;
    return *answer != 0;
}

}  // namespace wempo::platform
