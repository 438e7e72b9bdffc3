#pragma once
// The 37 commands the pages can invoke, each with the handler that reads its
// inputs, runs its body and answers.
#include <span>
#include <string_view>

#include "commands/request.h"

namespace wempo {

using CommandHandler = void (*)(Request&);

struct CommandEntry {
    std::string_view name;
    CommandHandler handler;
};

std::span<const CommandEntry> command_table();

// Exact, case-sensitive match of the whole name; null when unknown.
CommandHandler find_command(std::string_view name);

}  // namespace wempo
