#pragma once
// The pages' named commands.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/shell.h"

namespace wempo {

// Answers `reply` exactly once for every known name and returns true; returns
// false (without answering) for a name it does not know, which the shell then
// rejects as not found.
bool invoke_dispatcher(Shell& shell, const std::string& name, const nlohmann::json& args,
                       const std::shared_ptr<CommandReply>& reply);

}  // namespace wempo
