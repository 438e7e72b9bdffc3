#pragma once
// Why one source of a pause test gave no answer. A missing source is normal
// (KDE has no GNOME idle monitor); only when no source of a test answers are
// the reasons told, each kind once (core/error_line.h).
#include <string>

namespace wempo::platform {

struct NoAnswer {
    std::string kind;  // what report_once tells apart
    std::string text;  // what the line says after "from"
};

}  // namespace wempo::platform
