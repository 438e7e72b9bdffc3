#include "core/error_line.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace wempo {

namespace {

// Never destroyed: threads that live as long as the process (the pause tests'
// connections) may still report while it exits.
std::mutex& reported_lock() {
    static auto* m = new std::mutex;
    return *m;
}

std::set<std::string, std::less<>>& reported() {
    static auto* kinds = new std::set<std::string, std::less<>>;
    return *kinds;
}

}  // namespace

void write_error_line(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void report_once(std::string_view kind, std::string_view line) {
    {
        std::lock_guard<std::mutex> guard(reported_lock());
        if (!reported().emplace(kind).second) return;
    }
    write_error_line(line);
}

void forget_reported_kinds() {
    std::lock_guard<std::mutex> guard(reported_lock());
    reported().clear();
}

}  // namespace wempo
