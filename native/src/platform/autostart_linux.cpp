// Start at sign-in through an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/<identifier>.desktop, else ~/.config/autostart/.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/platform.h"

namespace wempo::platform {

namespace {

namespace fs = std::filesystem;

std::string errno_text(int err) { return std::system_category().message(err); }

// The folder, or none with `error` set.
std::optional<fs::path> autostart_folder(std::string& error) {
    // A relative XDG_CONFIG_HOME is invalid and ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return fs::path(xdg) / "autostart";
    if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        return fs::path(home) / ".config" / "autostart";
    error = "cannot find the autostart folder: neither XDG_CONFIG_HOME nor HOME is set";
    return std::nullopt;
}

std::optional<fs::path> entry_file(const AutostartEntry& entry, std::string& error) {
    if (entry.identifier.empty() || entry.identifier.find('/') != std::string::npos ||
        entry.identifier == "." || entry.identifier == "..") {
        error = "invalid program identifier for the autostart entry: \"" + entry.identifier + "\"";
        return std::nullopt;
    }
    auto folder = autostart_folder(error);
    if (!folder) return std::nullopt;
    return *folder / (entry.identifier + ".desktop");
}

// The Exec value that runs `executable` with "--autostart": the path as one
// quoted argument (so no character of it can split or add arguments), then
// escaped once more for the string-value level, with literal % doubled.
std::optional<std::string> autostart_exec_line(const fs::path& executable, std::string& error) {
    const std::string path = executable.string();
    std::string quoted = "\"";
    for (char c : path) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            // A line break would end the value and start a new key.
            error =
                "the program path contains a control character and cannot be written to an autostart entry";
            return std::nullopt;
        }
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += "\" --autostart";
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

// The TryExec value: the same program as a plain path, escaped only for the
// string-value level (no command line: no quotes, no doubled percent signs).
// Sign-in runners skip the entry silently once that file is gone.
std::string try_exec_value(const fs::path& executable) {
    std::string value;
    for (char c : executable.string()) {
        if (c == '\\')
            value += "\\\\";
        else
            value += c;
    }
    return value;
}

// `exec` is checked first, so the path holds no control character here.
// The icon is the menu entry's: the theme icon named by the identifier.
std::string entry_text(const AutostartEntry& entry, const std::string& exec) {
    auto printable = [](const std::string& text) {
        std::string out;
        for (char c : text)
            if (static_cast<unsigned char>(c) >= 0x20) out += c;
        return out;
    };
    return "[Desktop Entry]\nType=Application\nName=" + printable(entry.app_name) +
           "\nIcon=" + printable(entry.identifier) + "\nTryExec=" + try_exec_value(entry.executable) +
           "\nExec=" + exec + "\n";
}

// Temporary file beside the target, flushed to disk, renamed over it.
std::string write_atomic(const fs::path& target, const std::string& text) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) return "cannot create the folder " + target.parent_path().string() + ": " + ec.message();
    // Not ending in ".desktop", so a left-over temporary is never taken as an entry.
    const fs::path tmp = target.string() + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot write " + tmp.string() + ": " + errno_text(errno);
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return "cannot write " + tmp.string() + ": " + errno_text(err);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return "cannot write " + tmp.string() + ": " + errno_text(err);
    }
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        return "cannot write " + target.string() + ": " + errno_text(err);
    }
    // Make the rename itself durable.
    int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace

std::string enable_autostart(const AutostartEntry& entry) {
    std::string error;
    auto file = entry_file(entry, error);
    if (!file) return error;
    auto exec = autostart_exec_line(entry.executable, error);
    if (!exec) return error;
    return write_atomic(*file, entry_text(entry, *exec));
}

std::string disable_autostart(const AutostartEntry& entry) {
    std::string error;
    auto file = entry_file(entry, error);
    if (!file) return error;
    std::error_code ec;
    fs::remove(*file, ec);  // a missing entry is already off
    if (ec) return "cannot remove " + file->string() + ": " + ec.message();
    return {};
}

std::optional<bool> is_autostart_enabled(const AutostartEntry& entry) {
    std::string error;
    auto file = entry_file(entry, error);
    if (!file) return std::nullopt;
    std::error_code ec;
    fs::file_status status = fs::status(*file, ec);
    if (status.type() == fs::file_type::not_found) return false;
    if (ec || status.type() != fs::file_type::regular) return std::nullopt;
    std::ifstream in(*file, std::ios::binary);
    if (!in) return std::nullopt;
    auto exec = autostart_exec_line(entry.executable, error);
    if (!exec) return false;
    // On only when the entry starts this program, as it is now, with "--autostart".
    const std::string wanted = "Exec=" + *exec;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == wanted) return true;
    }
    if (in.bad()) return std::nullopt;
    return false;
}

}  // namespace wempo::platform
