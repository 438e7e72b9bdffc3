// Random command names and JSON arguments through the dispatcher. Each input
// is up to eight lines "name<TAB>json"; a name of one byte picks a command of
// the table by number. Besides the sanitizers, a rejected or unknown call must
// leave settings.json and tracking.json byte for byte as they were.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "commands/command_table.h"
#include "commands/dispatcher.h"
#include "core/catalogue.h"
#include "core/data_files.h"
#include "engine/popup_queue.h"
#include "engine/tray_handles.h"
#include "fake_shell.h"

namespace {

namespace fs = std::filesystem;
using namespace wempo;

class CountingReply : public CommandReply {
public:
    void resolve(nlohmann::json) override { ++answers; }
    void reject(std::string) override {
        ++answers;
        rejected = true;
    }
    int answers = 0;
    bool rejected = false;
};

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

const fs::path& folder() {
    static const fs::path f = [] {
        fs::path p = fs::temp_directory_path() / ("wempo-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return f;
}

void run_input(std::string_view input) {
    const fs::path settings = folder() / "settings.json";
    const fs::path tracking = folder() / "tracking.json";
    fs::remove(settings);
    fs::remove(tracking);

    reset_process_tables();
    reset_popup_queue();
    reset_tray_handles();
    testing::FakeShell shell;
    auto state = make_default_state();
    state->reminders->set(builtin_reminder_table());
    state->settings_path->set(settings);
    state->tracking_path->set(tracking);
    shell.state = state;
    shell.autostart_error = input.size() % 3 == 0 ? "cannot write the entry" : "";

    int lines = 0;
    while (!input.empty() && lines++ < 8) {
        std::size_t end = input.find('\n');
        std::string_view line = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view{} : input.substr(end + 1);

        std::size_t tab = line.find('\t');
        std::string name(line.substr(0, tab));
        std::string args_text(tab == std::string_view::npos ? std::string_view{} : line.substr(tab + 1));
        if (name.size() == 1) {
            auto table = command_table();
            name = std::string(table[static_cast<unsigned char>(name[0]) % table.size()].name);
        }
        nlohmann::json args = nlohmann::json::parse(args_text, nullptr, false);
        if (args.is_discarded()) args = nlohmann::json::object();

        const std::string settings_before = slurp(settings);
        const std::string tracking_before = slurp(tracking);
        auto reply = std::make_shared<CountingReply>();
        bool handled = invoke_dispatcher(shell, name, args, reply);
        if (handled != (find_command(name) != nullptr)) std::abort();
        if (handled ? reply->answers != 1 : reply->answers != 0) std::abort();
        // Only set_autostart may reject once its arguments were read, and it
        // writes no data file either way.
        if (!handled || reply->rejected) {
            if (slurp(settings) != settings_before || slurp(tracking) != tracking_before) std::abort();
        }
    }
    // Run the popups the commands started, while they are short enough.
    if (state->popup_duration->get() <= 30) shell.run_spawned_threads();
    reset_tray_handles();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    run_input(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
