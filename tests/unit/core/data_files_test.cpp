/*
 * Tests for saving and reading the data files: write_json_atomic with its temporary twin, folder
 * creation, failure paths, following of links and keeping of modes, then save_settings,
 * save_tracking, load_settings and read_utf8_file built on it. Each test builds its own
 * file-system shape in a fresh TempFolder, runs the save, and checks the target, the twin and the
 * folders around them by reading bytes, link texts and stat results. A failed save here never
 * reaches the caller as an exception. Instead it prints one stderr line when a file starts failing
 * and one when it saves again, so several tests capture stderr around repeated saves to check that
 * each change of state is told once.
 */
#include "core/data_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <thread>
#include <utility>

#include "core/catalogue.h"
#include "core/settings_format.h"
#include "core/tracking_format.h"
#include "device_node.h"
#include "temp_folder.h"

namespace wempo {
namespace {

namespace fs = std::filesystem;

// The extension is replaced by .json.tmp, so settings.json gives settings.json.tmp. A name without
// an extension, such as notes, gets .json.tmp added and becomes notes.json.tmp.
TEST(TemporaryTwin, ReplacesTheExtension) {
    EXPECT_EQ(temporary_twin("/a/settings.json"), fs::path("/a/settings.json.tmp"));
    EXPECT_EQ(temporary_twin("/a/tracking.json"), fs::path("/a/tracking.json.tmp"));
    EXPECT_EQ(temporary_twin("notes"), fs::path("notes.json.tmp"));
}

// Gives each test of the fixture a fresh temporary folder, so no test sees another's files.
class AtomicWrite : public ::testing::Test {
protected:
    testing::TempFolder tmp;
};

TEST_F(AtomicWrite, CreatesMissingFoldersAndLeavesNoTemporaryFile) {
    // Three missing folder levels lie below the temporary folder, so the save has to create them
    // before it can write the file.
    fs::path target = tmp.path() / "a" / "b" / "Wempo" / "settings.json";
    write_json_atomic(target, "{\n}");
    EXPECT_EQ(testing::read_bytes(target), "{\n}");
    // The twin is where the new content is staged. Its absence after a successful save shows that
    // nothing is left behind.
    EXPECT_FALSE(fs::exists(temporary_twin(target)));
}

TEST_F(AtomicWrite, ReplacesTheTargetAndAStaleTemporaryFile) {
    fs::path target = tmp.path() / "settings.json";
    testing::write_bytes(target, "old");
    // The stale twin is larger than the new content. If the save reused it without cutting it
    // down, the target would end with leftover x bytes.
    testing::write_bytes(temporary_twin(target), std::string(10000, 'x'));
    // Both flush modes must give the same result. The target is set back to old after each pass,
    // so the second mode also replaces existing content.
    for (FlushMode mode : {FlushMode::ToDisk, FlushMode::None}) {
        write_json_atomic(target, "new", mode);
        EXPECT_EQ(testing::read_bytes(target), "new");
        EXPECT_FALSE(fs::exists(temporary_twin(target)));
        testing::write_bytes(target, "old");
    }
}

TEST_F(AtomicWrite, FailuresAreDroppedAndTheTargetKeepsItsContent) {
    // Running as root ignores file permissions, so each failure is made from
    // the file system's shape instead.
    struct Case {
        const char* name;
        std::function<fs::path(const fs::path&)> arrange;  // returns the target
        // Runs after the save and confirms that the failure left the shape the case built.
        std::function<void(const fs::path&)> check;
    };
    const Case cases[] = {
        {"parent is a regular file",
         [](const fs::path& root) {
             testing::write_bytes(root / "file", "x");
             // A regular file stands where a folder must be created, so making the Wempo folder
             // below it fails.
             return root / "file" / "Wempo" / "settings.json";
         },
         [](const fs::path& target) {
             EXPECT_FALSE(fs::exists(target));
             // Two parent_path steps up from the target reach the blocking file, which must still
             // hold x.
             EXPECT_EQ(testing::read_bytes(target.parent_path().parent_path()), "x");
         }},
        {"temporary path is a folder",
         [](const fs::path& root) {
             testing::write_bytes(root / "settings.json", "old");
             // A non-empty folder sits where the twin would be written, so the save cannot stage
             // its content there.
             fs::create_directories(root / "settings.json.tmp" / "inside");
             return root / "settings.json";
         },
         [](const fs::path& target) { EXPECT_EQ(testing::read_bytes(target), "old"); }},
        {"target is a folder: nothing is written, not even the temporary file",
         [](const fs::path& root) {
             // The target itself is a non-empty folder. The check shows the save stops before it
             // creates any twin.
             fs::create_directories(root / "settings.json" / "inside");
             return root / "settings.json";
         },
         [](const fs::path& target) {
             EXPECT_TRUE(fs::is_directory(target / "inside"));
             EXPECT_FALSE(fs::exists(temporary_twin(target)));
         }},
        {"inside a read-only file system",
         [](const fs::path&) { return fs::path("/proc/self/Wempo/settings.json"); },
         [](const fs::path& target) { EXPECT_FALSE(fs::exists(target)); }},
    };
    // Each case gets its own root, so leftovers from one case cannot cause or hide another case's
    // failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder root;
        fs::path target = c.arrange(root.path());
        // The failure is reported, not thrown. The case's check then shows that nothing at the
        // target changed.
        EXPECT_NO_THROW(write_json_atomic(target, "new"));
        c.check(target);
    }
}

// Turns on gtest's stderr capture, runs f, and returns everything written to stderr meanwhile.
std::string captured_stderr(const std::function<void()>& f) {
    ::testing::internal::CaptureStderr();
    f();
    return ::testing::internal::GetCapturedStderr();
}

TEST_F(AtomicWrite, ADocumentTheReaderWouldRefuseIsNotWritten) {
    fs::path target = tmp.path() / "settings.json";
    testing::write_bytes(target, "old");
    // One byte over kDataFileSizeLimit, so the save is refused and neither the target nor a twin
    // is written.
    const std::string too_large(kDataFileSizeLimit + 1, ' ');
    const std::string refused =
        "could not save " + target.string() + ": it would hold " + std::to_string(too_large.size()) +
        " bytes, more than the " + std::to_string(kDataFileSizeLimit) +
        " that are read back at start; changes are kept in memory until a save works\n";
    // Two refused saves give one line: the report comes when a file starts failing, not on every
    // failed attempt.
    EXPECT_EQ(captured_stderr([&] {
                  write_json_atomic(target, too_large);
                  write_json_atomic(target, too_large);  // still failing: nothing new
              }),
              refused);
    EXPECT_EQ(testing::read_bytes(target), "old");
    EXPECT_FALSE(fs::exists(temporary_twin(target)));

    // Exactly the limit is written, and reads back.
    std::string at_limit(kDataFileSizeLimit, ' ');
    at_limit.front() = '{';
    // The first save that works after the refused ones prints a single line saying the file was
    // saved again.
    EXPECT_EQ(captured_stderr([&] { write_json_atomic(target, at_limit); }),
              "saved " + target.string() + " again\n");
    // Content of exactly kDataFileSizeLimit bytes is written and read back whole, so the limit
    // includes its own value on both sides.
    EXPECT_EQ(read_utf8_file(target), at_limit);
}

// A data file kept elsewhere (a dotfiles folder) and linked into the data
// folder stays linked: the save replaces the file at the end of the links.
TEST_F(AtomicWrite, ALinkedTargetIsWrittenThroughAndStaysALink) {
    struct Case {
        const char* name;
        // Makes `link` in `data` and gives the file the links end at.
        std::function<fs::path(const fs::path& data, const fs::path& elsewhere, const fs::path& link)>
            arrange;
    };
    const Case cases[] = {
        {"absolute link",
         [](const fs::path&, const fs::path& elsewhere, const fs::path& link) {
             testing::write_bytes(elsewhere / "settings.json", "old");
             // The link holds an absolute path into the dotfiles folder.
             fs::create_symlink(elsewhere / "settings.json", link);
             return elsewhere / "settings.json";
         }},
        {"relative link",
         [](const fs::path&, const fs::path& elsewhere, const fs::path& link) {
             testing::write_bytes(elsewhere / "settings.json", "old");
             // The link text ../dotfiles/settings.json is resolved from the link's own folder,
             // Wempo, and not from the current directory.
             fs::create_symlink(fs::path("..") / elsewhere.filename() / "settings.json", link);
             return elsewhere / "settings.json";
         }},
        {"a chain of links, each relative to its own folder",
         [](const fs::path&, const fs::path& elsewhere, const fs::path& link) {
             fs::create_directories(elsewhere / "deeper");
             testing::write_bytes(elsewhere / "deeper" / "wempo.conf", "old");
             // middle holds the relative text deeper/wempo.conf, which is resolved from dotfiles.
             // The data link points at middle, so the save must follow two links and ends at a
             // file with another name and extension.
             fs::create_symlink("deeper/wempo.conf", elsewhere / "middle");
             fs::create_symlink(elsewhere / "middle", link);
             return elsewhere / "deeper" / "wempo.conf";
         }},
        {"a link whose file is not there yet",
         [](const fs::path&, const fs::path& elsewhere, const fs::path& link) {
             // A link whose end does not exist yet: the save must create the end file and keep the
             // link, not put a regular file in the link's place.
             fs::create_symlink(elsewhere / "settings.json", link);
             return elsewhere / "settings.json";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder root;
        const fs::path data = root.path() / "Wempo", elsewhere = root.path() / "dotfiles";
        fs::create_directories(data);
        fs::create_directories(elsewhere);
        const fs::path link = data / "settings.json";
        const fs::path end = c.arrange(data, elsewhere, link);
        // The link text is taken before the save, so the check afterwards can show that the link
        // was not rewritten.
        const fs::path link_text = fs::read_symlink(link);
        // A save through a working link prints nothing, since nothing failed and there is no
        // earlier failure to report as mended.
        EXPECT_EQ(captured_stderr([&] { write_json_atomic(link, "new"); }), "");
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(fs::read_symlink(link), link_text);
        EXPECT_EQ(testing::read_bytes(end), "new");
        // symlink_status does not follow links, so this shows the end is now a real file and not
        // another link.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(end)));
        // No temporary file stays behind, beside the link or beside its end.
        EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);
        // Both possible twin names beside the end are checked. For wempo.conf, end plus .tmp gives
        // wempo.conf.tmp, while temporary_twin replaces the extension, so the two names differ.
        EXPECT_FALSE(fs::exists(fs::path(end.string() + ".tmp")));
        EXPECT_FALSE(fs::exists(temporary_twin(end)));
    }
}

TEST_F(AtomicWrite, ALinkThatLeadsNowhereUsableIsAFailedSave) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& root, const fs::path& link)> arrange;
        std::string error;
    };
    const Case cases[] = {
        {"the end's folder is gone",
         [](const fs::path& root, const fs::path& link) {
             // The link points into a folder that does not exist. The save must fail rather than
             // create that folder to make room for the end.
             fs::create_symlink(root / "gone" / "settings.json", link);
         },
         std::make_error_code(std::errc::no_such_file_or_directory).message()},
        {"links in a loop",
         [](const fs::path& root, const fs::path& link) {
             // back points at the data link and the data link points at back, so resolving either
             // one never ends.
             fs::create_symlink(link, root / "back");
             fs::create_symlink(root / "back", link);
         },
         std::make_error_code(std::errc::too_many_symbolic_link_levels).message()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder root;
        fs::create_directories(root.path() / "Wempo");
        const fs::path link = root.path() / "Wempo" / "settings.json";
        c.arrange(root.path(), link);
        const fs::path link_text = fs::read_symlink(link);
        // The expected line embeds the system's message for the error, taken from std::errc, so it
        // matches the platform's own wording.
        EXPECT_EQ(captured_stderr([&] { write_json_atomic(link, "new"); }),
                  "could not save " + link.string() + ": " + c.error +
                      "; changes are kept in memory until a save works\n");
        EXPECT_EQ(fs::read_symlink(link), link_text) << "the link is left as it was";
        EXPECT_FALSE(fs::exists(root.path() / "gone")) << "no folder is made for the end";
        // Only the link remains in the data folder, so no twin was made beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(root.path() / "Wempo"), fs::directory_iterator()), 1);
    }
}

// What a save must leave as it found it, compared by the node itself.
struct NodeIdentity {
    // Only the file-type bits, taken from st_mode masked with S_IFMT, so permission changes are
    // not counted.
    mode_t type;
    // Device numbers, which identify character and block nodes.
    dev_t rdev;
    // Inode number, so a node replaced by a new one of the same type would not compare equal.
    ino_t ino;
    bool operator==(const NodeIdentity&) const = default;
    // Prints the type in octal and the device as major,minor, so a failing comparison reads like
    // the node's stat fields.
    friend std::ostream& operator<<(std::ostream& out, const NodeIdentity& n) {
        return out << "type " << std::oct << n.type << std::dec << ", device " << major(n.rdev) << ","
                   << minor(n.rdev) << ", inode " << n.ino;
    }
};

// Uses lstat, so a link is described as itself and not followed. A failed call is recorded as a
// test failure and gives zeroed fields.
NodeIdentity identity_of(const fs::path& node) {
    struct stat st {};
    EXPECT_EQ(::lstat(node.c_str(), &st), 0) << node;
    return {static_cast<mode_t>(st.st_mode & S_IFMT), st.st_rdev, st.st_ino};
}

// A data file linked to something that is not a regular file (`end`, made by
// the test in its own folder): two saves write nothing there, nor beside it
// or beside the link, leave the link and its end as they were, and each fail
// as any failed save does, told once. `saved_through` is the path the save is
// given (the link); `node` is what the save must not touch.
void expect_saves_leave_alone(const fs::path& data, const fs::path& saved_through, const fs::path& node,
                              const std::string& failure) {
    // Everything is captured before the saves: the node's identity, the link's text, and the names
    // in both folders.
    const NodeIdentity before = identity_of(node);
    const fs::path link_text = fs::read_symlink(saved_through);
    // Names are kept in a set, so comparing two listings ignores the order in which entries were
    // read.
    const auto entries = [](const fs::path& folder) {
        std::set<fs::path> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
        return names;
    };
    const auto data_entries = entries(data);
    const auto node_entries = entries(node.parent_path());
    // Two saves with different content are expected to print one line, because the second failure
    // is not new.
    EXPECT_EQ(captured_stderr([&] {
                  write_json_atomic(saved_through, "{\n}");
                  write_json_atomic(saved_through, "{\n  \"x\": 1\n}");
              }),
              "could not save " + saved_through.string() + ": " + failure +
                  "; changes are kept in memory until a save works\n");
    EXPECT_EQ(fs::read_symlink(saved_through), link_text);
    EXPECT_EQ(identity_of(node), before) << "still the same kind of node";
    EXPECT_EQ(entries(data), data_entries) << "nothing written beside the link";
    EXPECT_EQ(entries(node.parent_path()), node_entries) << "nothing written beside the end";
}

TEST(LinkedSave, ALinkToADeviceNodeIsLeftAlone) {
    // The test's own nodes, with the numbers of a null device and a loop
    // device; nothing ever opens them.
    const struct {
        const char* name;
        mode_t type;
        dev_t rdev;
    } cases[] = {
        {"character device", S_IFCHR, makedev(1, 3)},
        {"block device", S_IFBLK, makedev(7, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder root;
        const fs::path data = root.path() / "Wempo", nodes = root.path() / "nodes";
        fs::create_directories(data);
        fs::create_directories(nodes);
        const fs::path node = nodes / "device";
        // Creates a node of the case's type and device number at node, for the link to lead to.
        WEMPO_MAKE_DEVICE_NODE(node, c.type, c.rdev);
        const fs::path link = data / "tracking.json";
        fs::create_symlink(node, link);
        // The expected text names the kind of node, not a system error message, so the save
        // refuses the end because of its type before writing anything.
        expect_saves_leave_alone(data, link, node, "it leads to a device, not a regular file");
        // Type and device numbers are read again, showing the save did not replace the node with
        // something else.
        EXPECT_EQ(identity_of(node).type, c.type);
        EXPECT_EQ(identity_of(node).rdev, c.rdev);
    }
}

TEST(LinkedSave, ALinkToANamedPipeAFolderOrAnOpenPipeIsLeftAlone) {
    int pipe_ends[2] = {-1, -1};
    // With O_NONBLOCK, the final read returns at once with EAGAIN on an empty pipe instead of
    // blocking the test.
    ASSERT_EQ(::pipe2(pipe_ends, O_NONBLOCK | O_CLOEXEC), 0);
    const struct {
        const char* name;
        // Makes what the link leads to in `nodes`; returns the node a save
        // must leave alone and the link's text.
        std::function<std::pair<fs::path, fs::path>(const fs::path& nodes)> arrange;
        // The text expected after "could not save <link>: " in the stderr line.
        std::string failure;
    } cases[] = {
        {"a named pipe",
         [](const fs::path& nodes) {
             EXPECT_EQ(::mkfifo((nodes / "pipe").c_str(), 0600), 0);
             // The link leads straight to the named pipe.
             return std::pair{nodes / "pipe", nodes / "pipe"};
         },
         "it leads to a named pipe, not a regular file"},
        {"a named pipe through a chain of relative links",
         [](const fs::path& nodes) {
             EXPECT_EQ(::mkfifo((nodes / "pipe").c_str(), 0600), 0);
             // middle sits beside the pipe with relative text. The data link's text
             // ../nodes/middle is relative to the data folder, so two relative steps must be
             // resolved to reach the pipe.
             fs::create_symlink("pipe", nodes / "middle");
             return std::pair{nodes / "pipe", fs::path("../nodes/middle")};
         },
         "it leads to a named pipe, not a regular file"},
        {"a folder",
         [](const fs::path& nodes) {
             // For a non-empty folder, the expected failure is the system's is_a_directory message
             // and not the save's own message about the kind of node.
             fs::create_directories(nodes / "folder" / "inside");
             return std::pair{nodes / "folder", nodes / "folder"};
         },
         std::make_error_code(std::errc::is_a_directory).message()},
        // The system follows /proc/self/fd/N to the pipe itself, which no path names.
        {"an open pipe of this process",
         [&](const fs::path&) {
             // Names the read end of the pipe made above. The lambda captures pipe_ends by
             // reference so it sees the descriptors.
             const fs::path fd = "/proc/self/fd/" + std::to_string(pipe_ends[0]);
             return std::pair{fd, fd};
         },
         "it leads to a named pipe, not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder root;
        const fs::path data = root.path() / "Wempo", nodes = root.path() / "nodes";
        fs::create_directories(data);
        fs::create_directories(nodes);
        const auto [node, link_text] = c.arrange(nodes);
        const fs::path link = data / "settings.json";
        fs::create_symlink(link_text, link);
        // In the descriptor case, the pipe is checked through fstat on its descriptor instead of
        // through lstat and folder listings.
        if (node.parent_path() == "/proc/self/fd") {
            // The descriptor's link, and the pipe behind it.
            struct stat before {};
            ASSERT_EQ(::fstat(pipe_ends[0], &before), 0);
            EXPECT_EQ(captured_stderr([&] {
                          write_json_atomic(link, "{\n}");
                          write_json_atomic(link, "{\n}");
                      }),
                      "could not save " + link.string() + ": " + c.failure +
                          "; changes are kept in memory until a save works\n");
            struct stat after {};
            ASSERT_EQ(::fstat(pipe_ends[0], &after), 0);
            // The same inode and still a FIFO, so the descriptor still refers to the pipe it had
            // before.
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_TRUE(S_ISFIFO(after.st_mode));
            char byte = 0;
            // A read on the empty non-blocking pipe fails with EAGAIN. Had the save written even
            // one byte into the pipe, the read would have returned 1.
            EXPECT_EQ(::read(pipe_ends[0], &byte, 1), -1) << "nothing was written into the pipe";
            EXPECT_EQ(errno, EAGAIN);
            EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 1);
            // The shared check below is skipped for the descriptor case.
            continue;
        }
        expect_saves_leave_alone(data, link, node, c.failure);
    }
    ::close(pipe_ends[0]);
    ::close(pipe_ends[1]);
}

class SaveSettings : public ::testing::Test {
protected:
    testing::TempFolder tmp;
    // Starts as the default state. SetUp then fills the reminder table and points settings_path
    // into the temporary folder, so save_settings writes there.
    std::shared_ptr<TivoloState> state = make_default_state();
    void SetUp() override {
        state->reminders->set(builtin_reminder_table());
        state->settings_path->set(tmp.path() / "Wempo" / "settings.json");
    }
    // Loads the file that save_settings writes. It gives none when that file is missing.
    std::optional<SavedData> on_disk() { return load_settings(tmp.path() / "Wempo" / "settings.json"); }
};

TEST_F(SaveSettings, WritesEveryCellUnchangedInThePrettyForm) {
    {
        // The table's lock is held only inside this block and is released before the saves below
        // read the table.
        auto table = state->reminders->lock();
        (*table)["custom_thee"] = Reminder{{}, "Thee", "Zet thee", 900, true};
        (*table)["half_custom"] = Reminder{{}, "Only a title", std::nullopt, 60, false};
        (*table)["water"].enabled = false;
    }
    // Edge values are used: zero durations, a position and language that may not be offered, a
    // fractional volume, and a schedule with an empty start and a single day. The checks show each
    // is written as set.
    state->popup_duration->set(0);
    state->popup_position->set("Linksonder");
    state->popup_size->set("Huge");
    state->dark_mode->store(true);
    state->idle_minutes->set(0);
    state->language->set("xx");
    state->sound_volume->set(7.5);
    state->schedule->set(Schedule{"", "18:00", {true}, true});
    save_settings(*state);

    std::string text = testing::read_bytes(tmp.path() / "Wempo" / "settings.json");
    auto d = read_saved_data(text);
    ASSERT_TRUE(d.has_value()) << text;
    // Writing the parsed data again in the pretty form gives identical text, so the file is in
    // that form byte for byte.
    EXPECT_EQ(text, write_saved_data(*d, JsonForm::Pretty));
    EXPECT_EQ(d->reminder_enabled.size(), 13u);
    EXPECT_EQ(d->reminder_intervals.size(), 13u);
    EXPECT_FALSE(d->reminder_enabled.at("water"));
    EXPECT_EQ(d->reminder_intervals.at("half_custom"), 60u);
    // Only custom_thee is in the custom list. half_custom keeps its interval in reminder_intervals
    // but gets no custom record.
    EXPECT_EQ(d->custom_reminders,
              (std::vector<SavedCustomReminder>{{"custom_thee", "Thee", "Zet thee", 900, true}}));
    EXPECT_EQ(d->popup_duration, 0u);
    EXPECT_EQ(d->popup_position, "Linksonder");
    EXPECT_EQ(d->popup_size, "Huge");
    EXPECT_TRUE(d->dark_mode);
    EXPECT_EQ(d->idle_minutes, 0u);
    EXPECT_EQ(d->language, "xx");
    EXPECT_EQ(d->sound_volume, 7.5);
    // Snooze was never set, so its default of 5 is written.
    EXPECT_EQ(d->snooze_duration, 5u);
    EXPECT_TRUE(d->schedule_enabled);
    EXPECT_EQ(d->schedule_start, "");
    EXPECT_EQ(d->schedule_end, "18:00");
    EXPECT_EQ(d->schedule_days, std::vector<bool>{true});
}

TEST_F(SaveSettings, ToggledCustomReminderIsOffInBothPlaces) {
    state->reminders->with([](ReminderTable& t) { t["custom_a"] = Reminder{{}, "A", "a", 300, true}; });
    save_settings(*state);
    // The second save must clear the flag both in reminder_enabled and in the custom record.
    state->reminders->with([](ReminderTable& t) { t["custom_a"].enabled = false; });
    save_settings(*state);
    auto d = on_disk();
    ASSERT_TRUE(d.has_value());
    EXPECT_FALSE(d->reminder_enabled.at("custom_a"));
    ASSERT_EQ(d->custom_reminders.size(), 1u);
    EXPECT_FALSE(d->custom_reminders[0].enabled);
}

TEST_F(SaveSettings, NoCustomRemindersGiveAnEmptyList) {
    save_settings(*state);
    std::string text = testing::read_bytes(tmp.path() / "Wempo" / "settings.json");
    // The search includes the two-space indent and the trailing comma, so it checks the pretty
    // layout and that another key follows.
    EXPECT_NE(text.find("\n  \"custom_reminders\": [],\n"), std::string::npos);
}

TEST_F(SaveSettings, ARecordTooLargeForStartUpLeavesTheOldFileWhole) {
    save_settings(*state);
    const std::string before = testing::read_bytes(tmp.path() / "Wempo" / "settings.json");
    Reminder huge;
    // A title and a subtitle of half the limit each, together with the rest of the settings, make
    // the record larger than kDataFileSizeLimit.
    huge.custom_title = std::string(kDataFileSizeLimit / 2, 't');
    huge.custom_subtitle = std::string(kDataFileSizeLimit / 2, 's');
    state->reminders->lock()->emplace("custom_huge", huge);
    EXPECT_NO_THROW(save_settings(*state));
    EXPECT_EQ(testing::read_bytes(tmp.path() / "Wempo" / "settings.json"), before);
    EXPECT_TRUE(on_disk().has_value()) << "the next start reads the old file";
    EXPECT_TRUE(state->reminders->get().count("custom_huge")) << "the change stays in memory";
}

TEST_F(SaveSettings, UnwritableFolderDropsTheSaveAndKeepsTheState) {
    testing::write_bytes(tmp.path() / "blocker", "x");
    // A file named blocker sits where the Wempo folder would have to be created.
    state->settings_path->set(tmp.path() / "blocker" / "Wempo" / "settings.json");
    state->popup_duration->set(42);
    EXPECT_NO_THROW(save_settings(*state));
    // The failed save leaves the value in memory as it was set.
    EXPECT_EQ(state->popup_duration->get(), 42u);
    EXPECT_EQ(testing::read_bytes(tmp.path() / "blocker"), "x");
}

// Saves keep failing silently towards their callers, but the error stream
// shows when saving a file starts failing and when it works again, once each.
TEST(SaveReport, OneLineWhenSavingAFileStartsFailingAndOneWhenItWorksAgain) {
    testing::TempFolder tmp;
    auto state = make_default_state();
    state->reminders->set(builtin_reminder_table());
    const fs::path settings = tmp.path() / "Wempo" / "settings.json";
    state->settings_path->set(settings);
    // Tracking data and its path are each held in their own cell, as save_tracking takes them.
    auto tracking = make_cell(TrackingData{});
    const fs::path tracking_file = tmp.path() / "blocker" / "tracking.json";
    auto tracking_path = make_cell(tracking_file);
    auto capture = [](const std::function<void()>& f) {
        ::testing::internal::CaptureStderr();
        f();
        return ::testing::internal::GetCapturedStderr();
    };
    const std::string is_a_folder = std::make_error_code(std::errc::is_a_directory).message();
    const std::string not_a_folder = std::make_error_code(std::errc::not_a_directory).message();
    const std::string failing_settings = "could not save " + settings.string() + ": " + is_a_folder +
                                         "; changes are kept in memory until a save works\n";
    const std::string failing_tracking = "could not save " + tracking_file.string() + ": " + not_a_folder +
                                         "; changes are kept in memory until a save works\n";

    // Settings fail because the target is a non-empty folder. Tracking fails because its parent
    // path runs through a regular file.
    fs::create_directories(settings / "inside");
    testing::write_bytes(tmp.path() / "blocker", "x");
    // Three rounds of both saves print one line per file, in the order in which each first failed.
    EXPECT_EQ(capture([&] {
                  for (int i = 0; i < 3; ++i) {
                      save_settings(*state);
                      save_tracking(tracking, tracking_path);
                  }
              }),
              failing_settings + failing_tracking);

    // Settings can be saved again, while the tracking file is still blocked.
    fs::remove_all(settings);
    EXPECT_EQ(capture([&] {
                  save_settings(*state);
                  save_settings(*state);
                  save_tracking(tracking, tracking_path);  // still failing: nothing new
              }),
              "saved " + settings.string() + " again\n");
    EXPECT_TRUE(load_settings(settings).has_value());

    // The blocker goes, so tracking can be saved, and settings is made to fail again.
    fs::remove(tmp.path() / "blocker");
    fs::remove(settings);
    fs::create_directories(settings / "inside");
    EXPECT_EQ(capture([&] {
                  save_tracking(tracking, tracking_path);
                  save_settings(*state);  // failing again after it had worked
                  save_settings(*state);
                  save_tracking(tracking, tracking_path);
              }),
              "saved " + tracking_file.string() + " again\n" + failing_settings);
}

TEST(LoadSettings, MissingFileOrAFolderGivesNone) {
    testing::TempFolder tmp;
    EXPECT_FALSE(load_settings(tmp.path() / "nothing.json").has_value());
    // A folder path gives none, both from load_settings and from read_utf8_file.
    EXPECT_FALSE(load_settings(tmp.path()).has_value());
    EXPECT_FALSE(read_utf8_file(tmp.path()).has_value());
    testing::write_bytes(tmp.path() / "f", "ok \xC3\xA9");
    EXPECT_EQ(read_utf8_file(tmp.path() / "f"), "ok \xC3\xA9");
    // Bytes that are not valid UTF-8 make the read give none rather than partial text.
    testing::write_bytes(tmp.path() / "f", "bad \xC3");
    EXPECT_FALSE(read_utf8_file(tmp.path() / "f").has_value());
}

TEST(ReadUtf8File, OneLeadingByteOrderMarkIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {bom + "{}", "{}"},
        {bom, ""},
        {bom + bom + "{}", bom + "{}"},  // only one: the reader then refuses the second
        {"{}" + bom, "{}" + bom},        // only at the start
        {" " + bom + "{}", " " + bom + "{}"},
        {"\xEF\xBB{}", std::nullopt},  // a cut mark is not UTF-8
    };
    testing::TempFolder tmp;
    // Each case rewrites the same file, so every read sees only that case's bytes.
    for (const auto& [bytes, text] : cases) {
        testing::write_bytes(tmp.path() / "f", bytes);
        EXPECT_EQ(read_utf8_file(tmp.path() / "f"), text) << ::testing::PrintToString(bytes);
    }
}

// Returns the permission bits, including setuid, setgid and sticky, or 0 when stat fails. stat
// follows links, so a link reports the mode of its end.
mode_t mode_of(const fs::path& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Puts a umask in force for one test, and the one before back after it.
class Umask {
public:
    // umask returns the mask that was in force, which is kept so the destructor can restore it.
    explicit Umask(mode_t mask) : before_(::umask(mask)) {}
    ~Umask() { ::umask(before_); }

private:
    mode_t before_;
};

// A save replaces the file by a new one: that one gets the mode the file had
// (or, through a link, the file at its end), so a file made private stays
// private; a new file gets what the umask gives, as any new file does.
TEST_F(AtomicWrite, ASaveKeepsTheFileItsModeAndANewFileGetsTheUmasks) {
    struct Case {
        const char* name;
        std::optional<mode_t> before;  // none: no file yet
        bool linked;
        mode_t umask;
        mode_t after;
    };
    const Case cases[] = {
        {"a private file", 0600, false, 022, 0600},
        {"a file the group may read", 0640, false, 022, 0640},
        {"a read-only file", 0444, false, 077, 0444},
        {"wider than the umask", 0666, false, 077, 0666},
        {"a private file at the end of a link", 0600, true, 022, 0600},
        {"a new file, umask 022", std::nullopt, false, 022, 0644},
        {"a new file, umask 077", std::nullopt, false, 077, 0600},
        {"a new file, umask 002", std::nullopt, false, 002, 0664},
        {"a new file at the end of a link, umask 027", std::nullopt, true, 027, 0640},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder root;
        const fs::path data = root.path() / "Wempo";
        fs::create_directories(data);
        const fs::path target = data / "settings.json";
        // In the linked cases the real file sits outside the data folder, and target is a link to
        // it.
        const fs::path end = c.linked ? root.path() / "dotfiles-settings.json" : target;
        if (c.linked) fs::create_symlink(end, target);
        if (c.before) {
            testing::write_bytes(end, "old");
            ASSERT_EQ(::chmod(end.c_str(), *c.before), 0);
        }
        // A twin left by an earlier failure, open to everyone, is not reused.
        testing::write_bytes(fs::path(end.string() + ".tmp"), "stale");
        ::chmod((end.string() + ".tmp").c_str(), 0666);
        {
            // The mask is in force only for the save and is restored before the checks run.
            Umask mask(c.umask);
            write_json_atomic(target, "new");
        }
        EXPECT_EQ(testing::read_bytes(end), "new");
        // A file that already existed keeps its bits even when the umask would narrow them, as
        // 0666 under 077 shows. A new file gets 0666 minus the umask: 022 gives 0644, 077 gives
        // 0600, 002 gives 0664 and 027 gives 0640.
        EXPECT_EQ(mode_of(end), c.after);
        EXPECT_EQ(fs::is_symlink(target), c.linked);
        EXPECT_FALSE(fs::exists(end.string() + ".tmp"));
    }
}

TEST(SaveTracking, ConcurrentSavesLeaveTheNewestCompleteRecord) {
    testing::TempFolder tmp;
    auto tracking = make_cell(TrackingData{});
    auto path = make_cell(tmp.path() / "tracking.json");
    constexpr int kPerThread = 40;
    auto worker = [&](const std::string& key) {
        for (int i = 0; i < kPerThread; ++i) {
            // Each thread increments its own counter through the cell and then saves, so saves
            // from the two threads interleave.
            tracking->with([&](TrackingData& t) { ++t.days["d"].done[key]; });
            save_tracking(tracking, path);
        }
    };
    std::thread a(worker, "water");
    std::thread b(worker, "ogen");
    a.join();
    b.join();
    std::string text = testing::read_bytes(tmp.path() / "tracking.json");
    auto on_disk = read_tracking_data(text);
    ASSERT_TRUE(on_disk.has_value()) << text;
    // The file equals the final data in memory, so the save that landed last wrote the newest
    // state and not an older snapshot.
    EXPECT_EQ(*on_disk, tracking->get());
    // Each counter reaches 40, so no increment was lost between the threads.
    EXPECT_EQ(on_disk->days.at("d").done.at("water"), static_cast<std::uint32_t>(kPerThread));
    EXPECT_EQ(on_disk->days.at("d").done.at("ogen"), static_cast<std::uint32_t>(kPerThread));
    EXPECT_FALSE(fs::exists(tmp.path() / "tracking.json.tmp"));
}

}  // namespace
}  // namespace wempo
