#include "core/day_keys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>

#include "core/local_time.h"

namespace wempo {

namespace {

// The date a day key names; none when it is not one.
std::optional<std::chrono::sys_days> date_of(const std::string& key) {
    if (key.size() != 10 || key[4] != '-' || key[7] != '-') return std::nullopt;
    int fields[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f) {
        for (std::size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            if (key[i] < '0' || key[i] > '9') return std::nullopt;
            fields[f] = fields[f] * 10 + (key[i] - '0');
        }
    }
    using namespace std::chrono;
    const year_month_day date{year{fields[0]}, month{static_cast<unsigned>(fields[1])},
                              day{static_cast<unsigned>(fields[2])}};
    if (!date.ok()) return std::nullopt;
    return sys_days{date};
}

// The keys of `days` by kind, each list in ascending order.
struct DayKinds {
    std::vector<std::string> odd;     // not dates
    std::vector<std::string> before;  // dates before today
    std::vector<std::string> today;   // today itself, when stored
    std::vector<std::string> after;   // dates after today
};

DayKinds day_kinds(const std::map<std::string, DayStats>& days, const std::string& today) {
    const bool today_is_date = is_day_key(today);
    DayKinds kinds;
    for (const auto& entry : days) {
        const std::string& key = entry.first;
        if (!is_day_key(key))
            kinds.odd.push_back(key);
        else if (!today_is_date || key < today)
            kinds.before.push_back(key);
        else if (key == today)
            kinds.today.push_back(key);
        else
            kinds.after.push_back(key);
    }
    return kinds;
}

bool plainly_behind(const DayKinds& kinds, const std::string& today) {
    if (kinds.after.size() < 2 || kinds.after.size() <= kinds.before.size() + kinds.today.size())
        return false;
    // Tomorrow can be a time zone's difference (a file from a machine ahead by
    // hours); a clock set back leaves a gap before the real days.
    return *date_of(kinds.after.front()) - *date_of(today) >= std::chrono::days{2};
}

void append(std::vector<std::string>& to, const std::vector<std::string>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

}  // namespace

bool is_day_key(const std::string& key) { return date_of(key).has_value(); }

std::vector<std::string> keys_in_dropping_order(const std::map<std::string, DayStats>& days,
                                                const std::string& today) {
    DayKinds kinds = day_kinds(days, today);
    std::vector<std::string> order = kinds.odd;
    if (plainly_behind(kinds, today)) {
        append(order, kinds.before);
        append(order, kinds.after);
        append(order, kinds.today);
        return order;
    }
    std::reverse(kinds.after.begin(), kinds.after.end());  // the farthest first
    append(order, kinds.after);
    append(order, kinds.before);
    append(order, kinds.today);
    return order;
}

bool keep_days_up_to(TrackingData& tracking, const std::string& today, std::size_t limit) {
    // Today comes last in the order, so keeping one more key keeps it.
    if (tracking.days.count(today) != 0 && plainly_behind(day_kinds(tracking.days, today), today)) ++limit;
    if (tracking.days.size() <= limit) return false;
    const std::vector<std::string> keys = keys_in_dropping_order(tracking.days, today);
    const std::size_t drop = keys.size() - limit;
    for (std::size_t i = 0; i < drop; ++i) tracking.days.erase(keys[i]);
    return true;
}

std::string counting_day(const std::string& reported, WallTime shown_at) {
    if (!is_day_key(reported)) return reported;
    std::string local = local_day_key(shown_at);
    return is_day_key(local) && local > reported ? local : reported;
}

std::string local_day_key(WallTime t) {
    const std::optional<std::tm> local = local_time(t);
    if (!local) return {};
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d", local->tm_year + 1900, local->tm_mon + 1,
                                local->tm_mday);
    if (n != 10) return {};
    return text;
}

}  // namespace wempo
