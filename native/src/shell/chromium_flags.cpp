#include "shell/chromium_flags.h"

#include <sstream>
#include <vector>

namespace wempo {
namespace {

// Hidden pages keep their long timers on time (the settings page's checks
// run every 30 and 60 s while its window is hidden); both pages share one
// renderer process, which saves most of a second renderer's memory. The
// engine's helpers that run without a sandbox (there are none in normal use:
// the network service runs in the program) are started directly instead of
// from a zygote of their own kept for them, which saves that process (about
// 8 MB of its own) and its wait at start; the renderer keeps its sandbox. The
// pages change a few small areas at a time (a ring's step, a button): one
// raster thread draws them, where four were all woken for each change, and
// the first page is drawn as fast.
const char* const kDisabledFeatures = "IntensiveWakeUpThrottling";
const char* const kSwitches[] = {"--renderer-process-limit=1", "--process-per-site",
                                 "--no-unsandboxed-zygote", "--num-raster-threads=1"};

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

}  // namespace

std::string merge_chromium_flags(const std::string& existing) {
    std::vector<std::string> words = split(existing);
    const std::string prefix = "--disable-features=";
    bool merged = false;
    for (auto& w : words) {
        if (w.rfind(prefix, 0) != 0) continue;
        std::string list = w.substr(prefix.size());
        bool present = false;
        std::istringstream items(list);
        for (std::string item; std::getline(items, item, ',');)
            present = present || item == kDisabledFeatures;
        if (!present) w = prefix + (list.empty() ? "" : list + ",") + kDisabledFeatures;
        merged = true;
        break;
    }
    if (!merged) words.push_back(prefix + kDisabledFeatures);
    for (const char* s : kSwitches) {
        const std::string sw = s;
        const std::string name = sw.substr(0, sw.find('='));
        bool present = false;
        for (const auto& w : words) present = present || w == name || w.rfind(name + "=", 0) == 0;
        if (!present) words.push_back(sw);
    }
    std::string out;
    for (const auto& w : words) {
        if (!out.empty()) out += ' ';
        out += w;
    }
    return out;
}

}  // namespace wempo
