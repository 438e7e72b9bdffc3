#pragma once
// Which days of the statistics go first when there are too many, at start-up
// and when the settings page reports its day: keys that are not dates, then
// days after today (the farthest first), then the real days, oldest first.
// So a clock that once ran ahead, or a copied file, never pushes out the
// days that are really the newest.
//
// A clock that is plainly behind (reset by a flat battery, say, to a year long
// gone) turns that round: then the days after today are the real ones. It is
// taken to be behind when more than half of the stored dates, two at least,
// lie after today, and the nearest of them is not tomorrow; a single stray
// day after today is still the first date to go. While it is behind, days
// before today go first, then the oldest of the days after it, and today is
// kept on top of the limit, so neither the real days nor today's counts are
// pushed out.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/records.h"

namespace wempo {

// A day as the settings page writes it: four-digit year, two-digit month and
// day, joined by hyphens, naming a day of the calendar. Dates of this form
// compare as texts in calendar order.
bool is_day_key(const std::string& key);

// Every key of `days`, the first to go first. A `today` that is not a date
// leaves the dates in their plain order, oldest first.
std::vector<std::string> keys_in_dropping_order(const std::map<std::string, DayStats>& days,
                                                const std::string& today);

// Drops days in that order until at most `limit` remain (today aside while
// the clock is plainly behind); whether any went.
bool keep_days_up_to(TrackingData& tracking, const std::string& today, std::size_t limit);

// The local calendar day of a wall-clock reading in the form above, as the
// settings page names it; empty when the system cannot tell.
std::string local_day_key(WallTime t);

// The day a card that appeared at `shown_at` is counted on: the day the
// settings page last reported, unless the local date at `shown_at` is a later
// one (midnight came before the page's next report, or the clock was set on to
// another day). A reported day that is not a date (none reported yet) stands.
std::string counting_day(const std::string& reported, WallTime shown_at);

}  // namespace wempo
