#include "commands/dispatcher.h"

#include <exception>

#include "commands/command_table.h"
#include "commands/request.h"

namespace wempo {

bool invoke_dispatcher(Shell& shell, const std::string& name, const nlohmann::json& args,
                       const std::shared_ptr<CommandReply>& reply) {
    CommandHandler handler = find_command(name);
    if (!handler) return false;
    Request request(shell, name, args, *reply);
    try {
        handler(request);
    } catch (const std::exception& e) {
        // No body is meant to throw; still, the page gets its one answer.
        request.reject("command `" + name + "` failed: " + e.what());
    }
    if (!request.answered()) request.resolve_none();
    return true;
}

}  // namespace wempo
