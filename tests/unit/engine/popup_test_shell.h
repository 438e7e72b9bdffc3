#pragma once
// A FakeShell that also notes, with the virtual time, when the popup window
// was shown and hidden and which popup each prepare script announced.
#include <chrono>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "fake_shell.h"

namespace wempo::testing {

struct PopupStamp {
    MonoTime at;
    std::string what;     // "show", "hide" or "prepare"
    nlohmann::json data;  // the PopupData of a prepare script
};

class TimedShell : public FakeShell {
public:
    void show_window(const std::string& label) override {
        if (label == "popup") stamp("show", nullptr);
        FakeShell::show_window(label);
    }
    void hide_window(const std::string& label) override {
        if (label == "popup") stamp("hide", nullptr);
        FakeShell::hide_window(label);
    }
    void run_window_script(const std::string& label, const std::string& script) override {
        if (label == "popup") {
            auto data = popup_data_of(script);
            if (data) stamp("prepare", *data);
        }
        FakeShell::run_window_script(label, script);
    }

    std::vector<PopupStamp> stamps() {
        std::lock_guard<std::mutex> g(stamp_mutex_);
        return stamps_;
    }
    void clear_stamps() {
        std::lock_guard<std::mutex> g(stamp_mutex_);
        stamps_.clear();
    }
    // The popup types announced so far, in order.
    std::vector<std::string> prepared_types() {
        std::vector<std::string> out;
        for (auto& s : stamps())
            if (s.what == "prepare") out.push_back(s.data.at("type").get<std::string>());
        return out;
    }
    // The PopupData of every prepare script so far, in order.
    std::vector<nlohmann::json> prepared_data() {
        std::vector<nlohmann::json> out;
        for (auto& s : stamps())
            if (s.what == "prepare") out.push_back(s.data);
        return out;
    }
    std::vector<MonoTime> times_of(const std::string& what) {
        std::vector<MonoTime> out;
        for (auto& s : stamps())
            if (s.what == what) out.push_back(s.at);
        return out;
    }

    // The PopupData object inside a prepare script, if the script is one.
    static std::optional<nlohmann::json> popup_data_of(const std::string& script) {
        auto open = script.find("showPopup(");
        if (open == std::string::npos || script.empty() || script.back() != ')') return std::nullopt;
        auto begin = open + 10;
        return nlohmann::json::parse(script.substr(begin, script.size() - 1 - begin));
    }

private:
    void stamp(const std::string& what, nlohmann::json data) {
        MonoTime now = manual_clock.monotonic_now();
        std::lock_guard<std::mutex> g(stamp_mutex_);
        stamps_.push_back({now, what, std::move(data)});
    }

    std::mutex stamp_mutex_;
    std::vector<PopupStamp> stamps_;
};

inline std::int64_t ms_between(MonoTime from, MonoTime to) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

}  // namespace wempo::testing
