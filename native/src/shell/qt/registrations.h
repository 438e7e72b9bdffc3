#pragma once
// What start-up registers with the shell, in the order it registers it. The
// shell acts on them when it builds the application.
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/main_window.h"
#include "core/shell.h"

namespace wempo {

struct Registrations {
    // 1. single instance: runs on the first copy when a second one starts
    std::function<void(Shell&, const std::vector<std::string>&, const std::filesystem::path&)>
        on_second_instance;
    // 2-4. updater, process control and URL opener run with their defaults;
    // the updater's endpoint and key come from the application context.
    bool updater = false;
    bool process_control = false;
    bool url_opener = false;
    // 5. autostart, with the arguments a start at sign-in carries
    std::vector<std::string> autostart_arguments;
    // 6. window-event hook
    std::function<void(Shell&, const std::string&, WindowEventKind)> window_event;
    // 7. the state
    std::shared_ptr<TivoloState> state;
    // 8. command dispatcher: false (without answering) for an unknown name
    std::function<bool(Shell&, const std::string&, const nlohmann::json&,
                       const std::shared_ptr<CommandReply>&)>
        dispatcher;
    // 9. setup hook: empty on success, else the error
    std::function<std::string(Shell&)> setup;
};

}  // namespace wempo
