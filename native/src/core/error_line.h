#pragma once
// The program keeps no log; a failure it otherwise drops leaves one line on
// the error stream instead, so it shows in a bug report. A failure that
// repeats every second is told once per kind, not once per pass.
#include <string_view>

namespace wempo {

// Writes `line` and a line break as one write, so lines of two threads never mix.
void write_error_line(std::string_view line);

// Writes `line` the first time `kind` is reported in this process; later
// reports of the same kind are dropped. Safe from any thread.
void report_once(std::string_view kind, std::string_view line);

// Tests only: every kind counts as not yet reported.
void forget_reported_kinds();

}  // namespace wempo
