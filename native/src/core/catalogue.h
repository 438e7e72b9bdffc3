#pragma once
// The eleven built-in reminders with their default intervals, default flags
// and message variants.
#include <cstdint>
#include <string>
#include <vector>

#include "core/state.h"

namespace wempo {

struct CatalogueEntry {
    std::string key;
    std::uint64_t interval_secs;
    bool enabled;
    std::vector<MessageVariant> variants;
};

// In catalogue order.
const std::vector<CatalogueEntry>& builtin_catalogue();

// One reminder per entry: its variants, interval and flag, no custom texts.
ReminderTable reminder_table_from(const std::vector<CatalogueEntry>& catalogue);

// The reminder table before any stored setting is applied.
ReminderTable builtin_reminder_table();

}  // namespace wempo
