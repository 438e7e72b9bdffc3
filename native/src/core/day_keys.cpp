#include "core/day_keys.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace wempo {

bool is_day_key(const std::string& key) {
    if (key.size() != 10 || key[4] != '-' || key[7] != '-') return false;
    int fields[3] = {0, 0, 0};
    const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int f = 0; f < 3; ++f) {
        for (std::size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
            if (key[i] < '0' || key[i] > '9') return false;
            fields[f] = fields[f] * 10 + (key[i] - '0');
        }
    }
    using namespace std::chrono;
    return year_month_day{year{fields[0]}, month{static_cast<unsigned>(fields[1])},
                          day{static_cast<unsigned>(fields[2])}}
        .ok();
}

std::vector<std::string> keys_in_dropping_order(const std::map<std::string, DayStats>& days,
                                                const std::string& today) {
    const bool today_is_date = is_day_key(today);
    std::vector<std::string> odd, future, past;
    for (const auto& entry : days) {
        const std::string& key = entry.first;
        if (!is_day_key(key))
            odd.push_back(key);
        else if (today_is_date && key > today)
            future.push_back(key);
        else
            past.push_back(key);
    }
    std::reverse(future.begin(), future.end());  // the map holds them in ascending order
    odd.insert(odd.end(), future.begin(), future.end());
    odd.insert(odd.end(), past.begin(), past.end());
    return odd;
}

bool keep_days_up_to(TrackingData& tracking, const std::string& today, std::size_t limit) {
    if (tracking.days.size() <= limit) return false;
    const std::vector<std::string> keys = keys_in_dropping_order(tracking.days, today);
    const std::size_t drop = keys.size() - limit;
    for (std::size_t i = 0; i < drop; ++i) tracking.days.erase(keys[i]);
    return true;
}

std::string local_day_key(WallTime t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &secs) != 0) return {};
#else
    if (localtime_r(&secs, &local) == nullptr) return {};
#endif
    char text[16];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1,
                                local.tm_mday);
    if (n != 10) return {};
    return text;
}

}  // namespace wempo
