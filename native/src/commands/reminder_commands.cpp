/*
 * Applies the reminder commands to the shared reminder table. Each handler reads its arguments
 * through Request, fetches the state, calls a body here and resolves with no value. Each body
 * edits the table under the reminders lock inside its own scope and releases it. Only then does it
 * call save_settings, which takes that lock again for its whole run. toggle_reminder also clears
 * the key's entry in snoozed_until.
 */
#include "commands/reminder_commands.h"

#include <string_view>

#include "core/data_files.h"

namespace wempo {

// Every body changes its entry under the `reminders` lock alone and lets it go
// before save_settings, which takes `reminders` again for its whole run.

void toggle_reminder(TivoloState& state, const std::string& name, bool enabled) {
    {
        auto table = state.reminders->lock();
        auto it = table->find(name);
        // An unknown name changes nothing, yet the settings are still saved.
        if (it != table->end()) it->second.enabled = enabled;
    }
    // Switching a reminder either way ends its snooze.
    state.snoozed_until->lock()->erase(name);
    save_settings(state);
}

void set_interval(TivoloState& state, const std::string& name, std::uint64_t interval) {
    {
        auto table = state.reminders->lock();
        auto it = table->find(name);
        // The interval is stored as given, 0 included; no range is checked here.
        if (it != table->end()) it->second.interval_secs = interval;
    }
    save_settings(state);
}

bool is_custom_key(const std::string& key) {
    constexpr std::string_view prefix = "custom_";
    // The length test rules out the bare prefix: "custom_" is refused and "custom_x" is accepted.
    return key.size() > prefix.size() && key.starts_with(prefix);
}

void insert_custom_reminder(const std::string& name, const std::string& title, const std::string& subtitle,
                            std::uint64_t interval, TivoloState& state) {
    Reminder entry;
    entry.custom_title = title;
    entry.custom_subtitle = subtitle;
    entry.interval_secs = interval;
    entry.enabled = true;
    // insert_or_assign replaces a same-keyed entry whole, enabled again. The temporary lock ends
    // with this statement, before save_settings.
    state.reminders->lock()->insert_or_assign(name, std::move(entry));
    save_settings(state);
}

bool update_custom_reminder_entry(const std::string& name, const std::string& title,
                                  const std::string& subtitle, std::uint64_t interval, TivoloState& state) {
    {
        auto table = state.reminders->lock();
        auto it = table->find(name);
        // Returns before save_settings, so a missing key leaves settings.json untouched.
        if (it == table->end()) return false;
        // Only the texts and interval change; `enabled` keeps its value.
        it->second.custom_title = title;
        it->second.custom_subtitle = subtitle;
        it->second.interval_secs = interval;
    }
    save_settings(state);
    return true;
}

void remove_reminder(TivoloState& state, const std::string& name) {
    // No key check is made here, so a built-in reminder can be removed as well as a custom one.
    state.reminders->lock()->erase(name);
    save_settings(state);
}

void handle_toggle_reminder(Request& request) {
    auto name = request.text("name");
    if (!name) return;
    // The first missing or mistyped argument ends the handler before the state is touched.
    auto enabled = request.boolean("enabled");
    if (!enabled) return;
    auto state = request.state();
    if (!state) return;
    toggle_reminder(*state, *name, *enabled);
    request.resolve_none();
}

void handle_set_interval(Request& request) {
    auto name = request.text("name");
    if (!name) return;
    auto interval = request.u64("interval");
    if (!interval) return;
    auto state = request.state();
    if (!state) return;
    set_interval(*state, *name, *interval);
    request.resolve_none();
}

namespace {

// The four checked arguments shared by the add and update commands.
struct CustomArgs {
    std::string name, title, subtitle;
    std::uint64_t interval = 0;
};

// All four arguments are read before the key's shape is checked. A bad type in a later argument is
// therefore reported even when the name is also wrong.
std::optional<CustomArgs> read_custom_args(Request& request) {
    auto name = request.text("name");
    if (!name) return std::nullopt;
    auto title = request.text("title");
    if (!title) return std::nullopt;
    auto subtitle = request.text("subtitle");
    if (!subtitle) return std::nullopt;
    auto interval = request.u64("interval");
    if (!interval) return std::nullopt;
    // Any other key would reach custom_reminders in settings.json, where the
    // page refuses it, or turn a built-in reminder into one the page cannot show.
    if (!is_custom_key(*name)) {
        // This handler rejects the request itself, because no Request reader checks the key's
        // shape.
        request.reject("invalid argument `name` for command `" + request.command +
                       "`: a custom reminder key is \"custom_\" followed by at least one character");
        return std::nullopt;
    }
    return CustomArgs{std::move(*name), std::move(*title), std::move(*subtitle), *interval};
}

}  // namespace

void handle_add_custom_reminder(Request& request) {
    auto args = read_custom_args(request);
    if (!args) return;
    auto state = request.state();
    if (!state) return;
    insert_custom_reminder(args->name, args->title, args->subtitle, args->interval, *state);
    request.resolve_none();
}

void handle_update_custom_reminder(Request& request) {
    auto args = read_custom_args(request);
    if (!args) return;
    auto state = request.state();
    if (!state) return;
    // Unlike add, which inserts or replaces, update refuses a key not already in the table.
    if (!update_custom_reminder_entry(args->name, args->title, args->subtitle, args->interval, *state)) {
        request.reject("command `update_custom_reminder`: no reminder has the key `" + args->name +
                       "`; nothing was changed");
        return;
    }
    request.resolve_none();
}

void handle_remove_reminder(Request& request) {
    auto name = request.text("name");
    if (!name) return;
    auto state = request.state();
    if (!state) return;
    remove_reminder(*state, *name);
    request.resolve_none();
}

}  // namespace wempo
