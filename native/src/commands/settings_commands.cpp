/*
 * Setters and getters for the stored settings. Most setters go through set_cell or set_flag: read
 * one argument, look up the state, store the value (cells through a normalizing function), save
 * settings and resolve null. The language setter also refreshes the tray. Autostart goes to the
 * shell and never touches the state. The getters report the autostart status and the saved
 * settings file as text.
 */
#include "commands/settings_commands.h"

#include <algorithm>
#include <exception>

#include "core/data_files.h"
#include "core/language.h"
#include "core/settings_format.h"
#include "core/startup.h"
#include "engine/tray.h"

namespace wempo {

std::string popup_size_value(const std::string& size) {
    // The comparison is case-sensitive, so "Large" becomes "medium".
    return size == "small" || size == "large" ? size : "medium";
}

// The input is mapped to a language and back to its code, so any unknown text still yields a valid
// code.
std::string language_value(const std::string& lang) { return language_code(language_of(lang)); }

double sound_volume_value(double volume) {
    if (!(volume >= 0.0)) return 0.0;  // also catches NaN
    // For example, -0.5 gives 0.0, 1.7 gives 1.0 and 0.4 stays 0.4.
    return std::min(volume, 1.0);
}

std::string saved_settings_text(TivoloState& state) {
    // Reads the file at settings_path, not the in-memory cells, so the text reflects the last
    // save.
    std::filesystem::path path = state.settings_path->get();
    std::optional<SavedData> data = load_settings(path);
    if (!data) return {};
    try {
        return write_saved_data(*data, JsonForm::Compact);
    } catch (const std::exception&) {
        return {};
    }
}

namespace {

// A setter of a locked cell: store under the cell's own lock, release, save.
template <class T, class Read, class Value>
void set_cell(Request& request, Cell<T> TivoloState::*cell, Read read, Value value) {
    // The argument is read before the state is looked up, so an argument error is the answer sent
    // even when no state exists.
    auto arg = read();
    if (!arg) return;
    auto state = request.state();
    if (!state) return;
    ((*state).*cell)->set(value(*arg));
    // Cell::set holds the cell's lock only for the store, so the save runs with no lock held.
    save_settings(*state);
    request.resolve_none();
}

// Works like set_cell for atomic flags with a boolean argument. The store needs no lock.
void set_flag(Request& request, Flag TivoloState::*flag, const char* key) {
    auto arg = request.boolean(key);
    if (!arg) return;
    auto state = request.state();
    if (!state) return;
    ((*state).*flag)->store(*arg);
    save_settings(*state);
    request.resolve_none();
}

template <class T>
T same(const T& v) {
    return v;
}

}  // namespace

void handle_set_popup_duration(Request& request) {
    set_cell(
        request, &TivoloState::popup_duration, [&] { return request.u64("secs"); }, same<std::uint64_t>);
}

void handle_set_popup_position(Request& request) {
    set_cell(
        request, &TivoloState::popup_position, [&] { return request.text("position"); },
        normalize_popup_position);
}

void handle_set_popup_size(Request& request) {
    set_cell(
        request, &TivoloState::popup_size, [&] { return request.text("size"); }, popup_size_value);
}

void handle_set_sound(Request& request) { set_flag(request, &TivoloState::sound_enabled, "enabled"); }

void handle_set_sound_volume(Request& request) {
    set_cell(
        request, &TivoloState::sound_volume, [&] { return request.f64("volume"); }, sound_volume_value);
}

void handle_set_dark_mode(Request& request) { set_flag(request, &TivoloState::dark_mode, "enabled"); }

void handle_set_snooze_duration(Request& request) {
    set_cell(
        request, &TivoloState::snooze_duration, [&] { return request.u64("minutes"); }, same<std::uint64_t>);
}

void handle_set_idle_pause(Request& request) { set_flag(request, &TivoloState::idle_pause, "enabled"); }

void handle_set_idle_minutes(Request& request) {
    set_cell(
        request, &TivoloState::idle_minutes, [&] { return request.u64("minutes"); }, same<std::uint64_t>);
}

void handle_set_fullscreen_pause(Request& request) {
    set_flag(request, &TivoloState::fullscreen_pause, "enabled");
}

void handle_set_language(Request& request) {
    // Not routed through set_cell because the tray must also be refreshed after the save.
    auto lang = request.text("lang");
    if (!lang) return;
    auto state = request.state();
    if (!state) return;
    state->language->set(language_value(*lang));
    save_settings(*state);
    // The tray changes language at once, after the save and with no lock held.
    refresh_tray(request.shell, *state);
    request.resolve_none();
}

void handle_set_autostart(Request& request) {
    auto enabled = request.boolean("enabled");
    if (!enabled) return;
    // The shell returns an empty string on success and an error text otherwise. The state is
    // neither looked up nor saved here.
    std::string error = *enabled ? request.shell.enable_autostart() : request.shell.disable_autostart();
    if (!error.empty()) {
        request.reject(std::move(error));
        return;
    }
    request.resolve_none();
}

void handle_get_autostart(Request& request) {
    // Whatever goes wrong asking, the switch shows off; the page has no
    // error path for this query.
    bool enabled = false;
    try {
        // An empty optional is also treated as off.
        enabled = request.shell.is_autostart_enabled().value_or(false);
    } catch (...) {
        enabled = false;
    }
    request.resolve(enabled);
}

void handle_get_saved_settings(Request& request) {
    auto state = request.state();
    if (!state) return;
    // Resolves with a JSON string that holds JSON text, or an empty string when there is no valid
    // file.
    request.resolve(saved_settings_text(*state));
}

}  // namespace wempo
