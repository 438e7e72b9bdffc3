#pragma once
// Which of the shell's own operations each window's page may call. The
// program's own commands are not in here: they go to the dispatcher.
#include <map>
#include <set>
#include <string>

namespace wempo {

struct CapabilityTable {
    // operation -> labels of the windows that may call it
    std::map<std::string, std::set<std::string>> allowed;
};

CapabilityTable build_capability_table();

// The shell operations of each granted set, by name.
const std::set<std::string>& core_default_operations();
const std::set<std::string>& updater_default_operations();

enum class CallKind { ProgramCommand, ShellOperation };

struct CallDecision {
    bool allowed = false;
    std::string error;  // the refusal text when not allowed
};

// `from_app_origin`: the calling page is of the application's own origin.
CallDecision decide_call(const CapabilityTable& table, CallKind kind, const std::string& operation,
                         const std::string& window_label, bool from_app_origin);

}  // namespace wempo
