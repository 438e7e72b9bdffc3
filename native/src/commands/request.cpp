/*
 * Implements the Request's argument readers, its state lookup and its single answer. Each reader
 * passes the request's args, command name and key to a read_*_arg helper. When the helper gives
 * nothing, read_or_reject rejects the request with the helper's error text, so a handler only has
 * to check the optional and return. resolve and reject share the answered_ flag, so only the first
 * answer reaches the reply.
 */
#include "commands/request.h"

#include "commands/args.h"

namespace wempo {

namespace {

// Runs one reader, which fills `error` when it fails. The optional is returned unchanged either
// way, so the caller sees the same empty value that caused the rejection.
template <class T, class Read>
std::optional<T> read_or_reject(Request& request, Read read) {
    std::string error;
    std::optional<T> value = read(error);
    // If an earlier read already rejected, this reject is dropped by answered_, so the first
    // failing argument's error is the one sent.
    if (!value) request.reject(std::move(error));
    return value;
}

}  // namespace

std::optional<std::string> Request::text(const std::string& key) {
    return read_or_reject<std::string>(*this,
                                       [&](std::string& e) { return read_text_arg(args_, command, key, e); });
}

std::optional<std::string> Request::text_of_any_length(const std::string& key) {
    // The extra std::string::npos argument replaces the limit that `text` uses with the largest
    // size_t value.
    return read_or_reject<std::string>(
        *this, [&](std::string& e) { return read_text_arg(args_, command, key, e, std::string::npos); });
}

std::optional<bool> Request::boolean(const std::string& key) {
    return read_or_reject<bool>(*this, [&](std::string& e) { return read_bool_arg(args_, command, key, e); });
}

std::optional<std::uint64_t> Request::u64(const std::string& key) {
    return read_or_reject<std::uint64_t>(
        *this, [&](std::string& e) { return read_u64_arg(args_, command, key, e); });
}

std::optional<double> Request::f64(const std::string& key) {
    return read_or_reject<double>(*this,
                                  [&](std::string& e) { return read_f64_arg(args_, command, key, e); });
}

std::optional<std::vector<bool>> Request::bool_list(const std::string& key) {
    return read_or_reject<std::vector<bool>>(
        *this, [&](std::string& e) { return read_bool_list_arg(args_, command, key, e); });
}

std::shared_ptr<TivoloState> Request::state() {
    std::shared_ptr<TivoloState> found = shell.lookup_app_state();
    // The null pointer is still returned, so the handler's own null check stops it after this
    // rejection.
    if (!found) reject("command `" + command + "` cannot run: the shared state is not registered");
    return found;
}

void Request::resolve(nlohmann::json value) {
    // Only the first of resolve and reject is forwarded. For example, a resolve after a reader has
    // rejected sends nothing more.
    if (answered_) return;
    answered_ = true;
    reply_.resolve(std::move(value));
}

void Request::reject(std::string error) {
    if (answered_) return;
    answered_ = true;
    reply_.reject(std::move(error));
}

}  // namespace wempo
