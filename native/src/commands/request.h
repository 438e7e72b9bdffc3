#pragma once
// One command request on its way through the dispatcher: its inputs, read in
// the command table's order, and its single answer.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "core/shell.h"
#include "core/state.h"

namespace wempo {

class Request {
public:
    Request(Shell& shell, const std::string& command, const nlohmann::json& args, CommandReply& reply)
        : shell(shell), command(command), args_(args), reply_(reply) {}

    Shell& shell;  // the app handle
    const std::string& command;

    // Each reader rejects the request when the argument cannot be had; the
    // handler then returns without running its body.
    std::optional<std::string> text(const std::string& key);  // at most kTextArgLimit bytes
    // For text that is only compared, never kept: a popup's type and texts as
    // the popup page sends them back, which may come from a hand-edited file.
    std::optional<std::string> text_of_any_length(const std::string& key);
    std::optional<bool> boolean(const std::string& key);
    std::optional<std::uint64_t> u64(const std::string& key);
    std::optional<double> f64(const std::string& key);
    std::optional<std::vector<bool>> bool_list(const std::string& key);
    // Looked up last; rejects when no state is registered.
    std::shared_ptr<TivoloState> state();

    void resolve(nlohmann::json value);
    void reject(std::string error);
    void resolve_none() { resolve(nullptr); }
    bool answered() const { return answered_; }

private:
    const nlohmann::json& args_;
    CommandReply& reply_;
    bool answered_ = false;
};

}  // namespace wempo
