// The sign-in entry: where it goes, what it runs, and that no path can add
// or split arguments.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace wempo::platform {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes. A missing or unopenable file gives nullopt instead of empty text,
// so a test can tell "no entry" from "empty entry".
std::optional<std::string> slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A string value as a reader takes it: the string-level escapes undone.
std::optional<std::string> string_value(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        // A trailing backslash has nothing to escape, so the value is unreadable.
        if (++i == value.size()) return std::nullopt;
        switch (value[i]) {
            case '\\':
                out += '\\';
                break;
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            // Only \\, \s, \n, \t and \r are accepted; any other escape letter makes the value
            // unreadable, which fails any test comparing it.
            default:
                return std::nullopt;
        }
    }
    return out;
}

// The argument list a launcher reads from an Exec value: string-level escapes
// first, then %% and the quoting rules.
std::optional<std::vector<std::string>> launcher_arguments(const std::string& value) {
    // Example: the text "/opt/my app/wempo" --autostart, with the path in double quotes, splits
    // into the path, keeping its space, and "--autostart".
    const std::optional<std::string> string = string_value(value);
    if (!string) return std::nullopt;
    const std::string& unescaped = *string;
    std::vector<std::string> args;
    std::string current;
    bool in_arg = false, quoted = false;
    for (std::size_t i = 0; i < unescaped.size(); ++i) {
        char c = unescaped[i];
        if (quoted) {
            if (c == '\\') {
                if (++i == unescaped.size()) return std::nullopt;
                char n = unescaped[i];
                if (n != '"' && n != '`' && n != '$' && n != '\\') return std::nullopt;
                current += n;
            } else if (c == '"') {
                quoted = false;
            } else if (c == '%') {
                if (++i == unescaped.size() || unescaped[i] != '%') return std::nullopt;  // a field code
                current += '%';
            } else {
                current += c;
            }
        } else if (c == ' ') {
            if (in_arg) args.push_back(current);
            current.clear();
            in_arg = false;
        } else if (c == '"') {
            // An opening quote starts an argument even if it stays empty, so a pair of quotes with
            // nothing between them gives one empty argument.
            quoted = in_arg = true;
        } else if (c == '%') {
            if (++i == unescaped.size() || unescaped[i] != '%') return std::nullopt;
            current += '%';
            in_arg = true;
        } else if (std::string("\\`$;&|<>'()*?#~").find(c) != std::string::npos) {
            return std::nullopt;  // reserved outside quotes
        } else {
            current += c;
            in_arg = true;
        }
    }
    // An unclosed quote rejects the value.
    if (quoted) return std::nullopt;
    if (in_arg) args.push_back(current);
    return args;
}

class Autostart : public ::testing::Test {
protected:
    // Points HOME and XDG_CONFIG_HOME into a folder named by process and test, so entries never
    // touch the real config; the old values are kept for TearDown.
    void SetUp() override {
        root = fs::temp_directory_path() / ("wempo-autostart-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
        if (const char* h = std::getenv("HOME")) old_home = h;
        if (const char* x = std::getenv("XDG_CONFIG_HOME")) old_xdg = x;
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("HOME", (root / "home").c_str(), 1);
    }
    void TearDown() override {
        // A variable that was unset before the test is unset again rather than set to empty.
        old_home ? ::setenv("HOME", old_home->c_str(), 1) : ::unsetenv("HOME");
        old_xdg ? ::setenv("XDG_CONFIG_HOME", old_xdg->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    AutostartEntry entry(fs::path exe = "/usr/bin/wempo") {
        return {"com.wempo.app", "Wempo", std::move(exe)};
    }
    // Where the entry is expected while XDG_CONFIG_HOME is set: its autostart folder, then the
    // identifier plus .desktop.
    fs::path file() { return root / "config" / "autostart" / "com.wempo.app.desktop"; }

    fs::path root;
    std::optional<std::string> old_home, old_xdg;
};

// The raw value of `key` in an entry's text.
std::optional<std::string> value_of(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    // Gives the rest of the first line that starts with key=, e.g. "Exec=a b" gives "a b"; a line
    // with leading spaces or "Exec =" does not match.
    while (std::getline(in, line))
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return std::nullopt;
}

std::optional<std::string> exec_value(const std::string& text) { return value_of(text, "Exec"); }

TEST_F(Autostart, OnWritesAnEntryThatRunsTheProgramWithAutostart) {
    // is_autostart_enabled answers an optional bool: false when there is no entry, nullopt when it
    // cannot tell, as later tests show.
    EXPECT_EQ(is_autostart_enabled(entry()), false);
    EXPECT_EQ(enable_autostart(entry()), "");
    std::optional<std::string> text = slurp(file());
    ASSERT_TRUE(text.has_value());
    // The program path is quoted in Exec but written plain in TryExec.
    EXPECT_EQ(*text,
              "[Desktop Entry]\nType=Application\nName=Wempo\nIcon=com.wempo.app\nTryExec=/usr/bin/wempo\n"
              "Exec=\"/usr/bin/wempo\" --autostart\n");
    EXPECT_EQ(is_autostart_enabled(entry()), true);
    // Exactly one file in the folder shows the write left nothing beside the entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(file().parent_path()), fs::directory_iterator{}), 1)
        << "no temporary file is left";
    EXPECT_EQ(enable_autostart(entry()), "") << "switching on twice is fine";

    EXPECT_EQ(disable_autostart(entry()), "");
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(is_autostart_enabled(entry()), false);
    EXPECT_EQ(disable_autostart(entry()), "") << "switching off twice is fine";
}

// TryExec names the same program as a plain path, so a sign-in runner skips
// the entry once that program is gone.
TEST_F(Autostart, NoPathCanAddOrSplitArgumentsAndTryExecNamesTheSameProgram) {
    // The paths carry spaces, quotes, shell syntax, backslashes, percent signs and non-ASCII
    // bytes. Reading Exec must give back each path unchanged as a single argument.
    const char* paths[] = {
        "/opt/my app/wempo",    "/tmp/a\"b/wempo",
        "/tmp/x\" --evil \"y",  "/tmp/$(touch pwned)/wempo",
        "/tmp/`id`/wempo",      "/tmp/back\\slash/w\\\"e",
        "/tmp/100%/w %f %u %%", "/tmp/semi;colon&amp|pipe'quote/wempo",
        "/tmp/ünï cödé/wempo",
    };
    for (const char* path : paths) {
        ASSERT_EQ(enable_autostart(entry(path)), "") << path;
        std::optional<std::string> exec = exec_value(slurp(file()).value_or(""));
        ASSERT_TRUE(exec.has_value()) << path;
        // Parsing with launcher_arguments rather than comparing text lets any valid escaping pass.
        EXPECT_EQ(launcher_arguments(*exec), (std::vector<std::string>{path, "--autostart"})) << *exec;
        std::optional<std::string> try_exec = value_of(slurp(file()).value_or(""), "TryExec");
        ASSERT_TRUE(try_exec.has_value()) << path;
        EXPECT_EQ(string_value(*try_exec), std::optional<std::string>(path)) << *try_exec;
        EXPECT_EQ(is_autostart_enabled(entry(path)), true) << path;
    }
}

TEST_F(Autostart, APathWithALineBreakIsRefused) {
    // A newline, carriage return or tab in the path makes enabling fail and leaves no entry
    // behind.
    for (const char* path : {"/tmp/a\nExec=/bin/evil", "/tmp/a\rb", "/tmp/tab\there"}) {
        std::string error = enable_autostart(entry(path));
        EXPECT_FALSE(error.empty()) << path;
        EXPECT_FALSE(fs::exists(file())) << path;
    }
}

TEST_F(Autostart, AnEntryForAnotherProgramDoesNotCount) {
    // An entry whose Exec names another path, or lacks --autostart, does not count as enabled.
    ASSERT_EQ(enable_autostart(entry("/old/place/wempo")), "");
    EXPECT_EQ(is_autostart_enabled(entry("/new/place/wempo")), false);
    std::ofstream(file(), std::ios::trunc)
        << "[Desktop Entry]\nType=Application\nName=Wempo\nExec=/usr/bin/wempo\n";
    EXPECT_EQ(is_autostart_enabled(entry()), false) << "without --autostart";
}

TEST_F(Autostart, FolderFollowsXdgConfigHomeElseHome) {
    ::setenv("XDG_CONFIG_HOME", "relative/dir", 1);  // a relative value is ignored
    ASSERT_EQ(enable_autostart(entry()), "");
    // With XDG_CONFIG_HOME ignored, the folder falls back to $HOME/.config/autostart.
    EXPECT_TRUE(fs::exists(root / "home" / ".config" / "autostart" / "com.wempo.app.desktop"));
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(is_autostart_enabled(entry()), true);
    ::unsetenv("HOME");
    // With neither variable set, enabling fails with a text and the query answers nullopt.
    EXPECT_FALSE(enable_autostart(entry()).empty());
    EXPECT_EQ(is_autostart_enabled(entry()), std::nullopt);
}

TEST_F(Autostart, FailuresCarryATextAndLeaveTheStateAsItWas) {
    // The autostart folder cannot be made: a plain file is in its place.
    fs::create_directories(root / "config");
    std::ofstream(root / "config" / "autostart") << "in the way";
    std::string error = enable_autostart(entry());
    // The error text names the autostart folder it could not make.
    EXPECT_NE(error.find("autostart"), std::string::npos) << error;
    EXPECT_EQ(is_autostart_enabled(entry()), false);

    // The entry's place holds a folder: the query fails rather than guess.
    fs::remove(root / "config" / "autostart");
    fs::create_directories(file() / "sub");
    // A folder where the entry's file belongs makes both the query and disabling report failure
    // instead of answering.
    EXPECT_EQ(is_autostart_enabled(entry()), std::nullopt);
    EXPECT_FALSE(disable_autostart(entry()).empty());

    AutostartEntry bad = entry();
    // An identifier containing ../ must be refused rather than written outside the autostart
    // folder.
    bad.identifier = "../escape";
    EXPECT_FALSE(enable_autostart(bad).empty());
    EXPECT_FALSE(fs::exists(root / "config" / "escape.desktop"));
}

}  // namespace
}  // namespace wempo::platform
