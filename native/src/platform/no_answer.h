#pragma once
// Why one source of a pause test gave no answer. A missing source is normal
// (KDE has no GNOME idle monitor); only when no source of a test answers are
// the reasons told, each kind once (core/error_line.h).
#include <string>
#include <vector>

#include "core/error_line.h"

namespace wempo::platform {

struct NoAnswer {
    std::string kind;  // what report_once tells apart
    std::string text;  // what the line says after "from"
};

// Tells each reason once: "<line_start><text><line_end>", told apart by
// "<kind_prefix><kind>". Entries without a kind (a source not asked) are skipped.
inline void report_no_answers(const std::vector<NoAnswer>& why, const std::string& kind_prefix,
                              const std::string& line_start, const std::string& line_end) {
    for (const NoAnswer& w : why)
        if (!w.kind.empty()) report_once(kind_prefix + w.kind, line_start + w.text + line_end);
}

}  // namespace wempo::platform
