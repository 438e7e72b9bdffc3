#pragma once
// What a stand-in service on the tests' session bus answers, and how it is
// handed to the program that serves it.
#include <cstdint>
#include <string>
#include <vector>

namespace wempo::testing {

struct BusAnswer {
    enum Kind {
        // `method` answers the idle time in milliseconds as a uint32 (KDE's
        // screen saver service): `value` at the start, growing from then on.
        IdleTime32,
        // GNOME's idle monitor on `path`: GetIdletime, as above but a uint64,
        // and the watches: AddIdleWatch, AddUserActiveWatch, RemoveWatch,
        // WatchFired sent to the watch's maker.
        IdleMonitor,
        // `method` answers whether `value` shares a bit with the call's uint32
        // argument (flags), or is not 0 for a call without one.
        Inhibit,
    };
    // What an Inhibit service sends when set() changes its answer.
    enum Signals { NoSignal, InhibitorAddedRemoved, HasInhibitChanged };
    const char* name;
    const char* path;
    const char* interface;
    const char* method;
    Kind kind;
    Signals signals = NoSignal;
    std::uint64_t value = 0;
    int delay_ms = 0;  // before each reply: a busy desktop answers late
};

// An answer as the words of a command line, and back; `method` may be null,
// written as "-". The words read back point into `words`.
constexpr int kBusAnswerWords = 8;

inline void append_words(const BusAnswer& a, std::vector<std::string>& words) {
    words.insert(words.end(), {a.name, a.path, a.interface, a.method ? a.method : "-",
                               std::to_string(a.kind), std::to_string(a.signals),
                               std::to_string(a.value), std::to_string(a.delay_ms)});
}

inline BusAnswer from_words(const std::string* w) {
    BusAnswer a{w[0].c_str(), w[1].c_str(), w[2].c_str(), w[3] == "-" ? nullptr : w[3].c_str(),
                static_cast<BusAnswer::Kind>(std::stoi(w[4]))};
    a.signals = static_cast<BusAnswer::Signals>(std::stoi(w[5]));
    a.value = std::stoull(w[6]);
    a.delay_ms = std::stoi(w[7]);
    return a;
}

}  // namespace wempo::testing
