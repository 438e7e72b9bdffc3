#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/catalogue.h"
#include "core/data_files.h"
#include "core/write_file_durably.h"
#include "temp_folder.h"

namespace wempo {
namespace {

#if defined(__SANITIZE_THREAD__)
#define WEMPO_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define WEMPO_UNDER_TSAN 1
#endif
#endif

// Forking is very slow under the thread checker, and this test starts no
// threads for it to check; a few rounds there keep it honest but short.
#ifdef WEMPO_UNDER_TSAN
constexpr int kRounds = 20;
#else
constexpr int kRounds = 200;
#endif

// A child process saves settings in a loop and is killed at a random moment;
// whatever the moment, settings.json must hold one complete record.
TEST(CrashDuringSave, SettingsFileIsAlwaysOneCompleteRecord) {
    testing::TempFolder tmp;
    auto state = make_default_state();
    ReminderTable table = builtin_reminder_table();
    for (int i = 0; i < 50; ++i) {
        std::string key = "custom_" + std::to_string(i);
        table[key] =
            Reminder{{}, "Titel " + std::to_string(i), std::string(200, 'a' + i % 26), 60u + i, i % 2 == 0};
    }
    state->reminders->set(table);
    const std::filesystem::path path = tmp.path() / "Wempo" / "settings.json";
    state->settings_path->set(path);
    save_settings(*state);

    std::mt19937 rng(20260316);
    std::uniform_int_distribution<int> delay_us(0, 1200);
    for (int round = 0; round < kRounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        // The child must never block on a full pipe: it is killed mid-save, not mid-report.
        fcntl(fds[1], F_SETFL, O_NONBLOCK);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            for (std::uint64_t i = 1;; ++i) {
                state->popup_duration->set(static_cast<std::uint64_t>(round) * 1'000'000 + i);
                char c = 's';
                ssize_t ignored = write(fds[1], &c, 1);
                (void)ignored;
                save_settings(*state);
            }
        }
        close(fds[1]);
        char c;
        ssize_t got = read(fds[0], &c, 1);  // the child has begun its first save
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(delay_us(rng));
        while (std::chrono::steady_clock::now() < until) {
        }
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fds[0]);
        ASSERT_EQ(got, 1);
        ASSERT_TRUE(WIFSIGNALED(status));

        auto d = load_settings(path);
        ASSERT_TRUE(d.has_value()) << "round " << round;
        ASSERT_EQ(d->reminder_enabled.size(), table.size());
        ASSERT_EQ(d->custom_reminders.size(), 50u);
        ASSERT_EQ(d->custom_reminders.back().subtitle.size(), 200u);
    }
}

// What each flush reached: the file or folder flushed, and whether the
// target already held the new record at that moment.
struct Flushed {
    std::filesystem::path what;
    bool target_is_new;
};
std::vector<Flushed> flushed;
std::filesystem::path watched_target;
std::string new_marker;

int recording_flush(int fd) {
    char buf[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(link.c_str(), buf, sizeof buf);
    std::string target = testing::read_bytes(watched_target);
    flushed.push_back({std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0),
                       target.find(new_marker) != std::string::npos});
    return fsync(fd);
}

// The test above cannot tell a flushed save from one that is not; this one
// watches the flush calls themselves.
TEST(CrashDuringSave, TheTemporaryFileIsFlushedBeforeTheRenameAndTheFolderAfterIt) {
    testing::TempFolder tmp;
    const std::filesystem::path folder = std::filesystem::canonical(tmp.path()) / "Wempo";
    auto state = make_default_state();
    state->reminders->set(builtin_reminder_table());
    state->settings_path->set(folder / "settings.json");
    save_settings(*state);
    auto tracking = make_cell(TrackingData{"old", {}});
    auto tracking_path = make_cell(folder / "tracking.json");
    save_tracking(tracking, tracking_path);

    struct Case {
        const char* name;
        std::filesystem::path target;
        std::string marker;
        std::function<void()> save;
    };
    const Case cases[] = {
        {"settings", folder / "settings.json", "\"popup_duration\": 1234",
         [&] {
             state->popup_duration->set(1234);
             save_settings(*state);
         }},
        {"statistics", folder / "tracking.json", "\"today\": \"new\"",
         [&] {
             tracking->set(TrackingData{"new", {}});
             save_tracking(tracking, tracking_path);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        flushed.clear();
        watched_target = c.target;
        new_marker = c.marker;
        set_flush_call(recording_flush);
        c.save();
        set_flush_call(nullptr);
        ASSERT_EQ(flushed.size(), 2u);
        EXPECT_EQ(flushed[0].what, temporary_twin(c.target));
        EXPECT_FALSE(flushed[0].target_is_new);
        EXPECT_EQ(flushed[1].what, folder);
        EXPECT_TRUE(flushed[1].target_is_new);
    }

    // The measuring mode flushes nothing, and the watch sees that.
    flushed.clear();
    set_flush_call(recording_flush);
    save_settings(*state, FlushMode::None);
    set_flush_call(nullptr);
    EXPECT_TRUE(flushed.empty());
}

// What each flush reached, by path only.
std::vector<std::filesystem::path> flushed_paths;

int path_recording_flush(int fd) {
    std::error_code ec;
    flushed_paths.push_back(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec));
    return fsync(fd);
}

// A first save makes the data folder, and on a new account the configuration
// folder above it: each new folder's entry is flushed in the folder that holds
// it, before the file is written into it. The seam sees which folders and files
// are flushed and in what order; whether the disk keeps them is the system's.
TEST(CrashDuringSave, EveryFolderTheSaveMakesIsFlushedInTheFolderAboveIt) {
    struct Case {
        const char* name;
        std::vector<std::string> present;  // folders under the home that exist before the save
        std::vector<std::string> flushed;  // under the home; "twin" for settings.json.tmp
    };
    const Case cases[] = {
        {"the data folder is there", {".config", ".config/Wempo"}, {"twin", ".config/Wempo"}},
        {"the first save makes the data folder", {".config"}, {".config", "twin", ".config/Wempo"}},
        {"a new account: the configuration folder too", {}, {"", ".config", "twin", ".config/Wempo"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder tmp;
        const std::filesystem::path home = std::filesystem::canonical(tmp.path());
        for (const std::string& f : c.present) std::filesystem::create_directory(home / f);
        const std::filesystem::path target = home / ".config" / "Wempo" / "settings.json";
        std::vector<std::filesystem::path> expected;
        for (const std::string& f : c.flushed)
            expected.push_back(f == "twin" ? temporary_twin(target) : f.empty() ? home : home / f);
        flushed_paths.clear();
        set_flush_call(path_recording_flush);
        write_json_atomic(target, "{}");
        set_flush_call(nullptr);
        EXPECT_EQ(flushed_paths, expected);
        EXPECT_EQ(testing::read_bytes(target), "{}");
    }
    // Without flushing, the folders are made all the same.
    testing::TempFolder tmp;
    const std::filesystem::path target = tmp.path() / "a" / "b" / "settings.json";
    flushed_paths.clear();
    set_flush_call(path_recording_flush);
    write_json_atomic(target, "{}", FlushMode::None);
    set_flush_call(nullptr);
    EXPECT_TRUE(flushed_paths.empty());
    EXPECT_EQ(testing::read_bytes(target), "{}");
}

// The mode of each file flushed, at the moment of its flush.
std::vector<mode_t> modes_at_flush;

int mode_recording_flush(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) modes_at_flush.push_back(st.st_mode & 07777);
    return fsync(fd);
}

// The twin takes the mode of the file it replaces before it is flushed, so
// the flush carries the mode with the data and a power cut cannot leave the
// new content under another mode. A new file is made as any new file is. (The
// seam shows the mode at the flush; that the twin is owner-only while it is
// written, before the flush, it cannot show.)
TEST(CrashDuringSave, TheTwinHasTheFilesModeWhenItIsFlushed) {
    struct Case {
        const char* name;
        mode_t before;  // 0: no file yet
        mode_t mode;    // at the flush, and after the save
    };
    const Case cases[] = {
        {"replacing a file the group may read", 0640, 0640},
        {"replacing a file only others may read", 0604, 0604},
        {"a new file", 0, 0644},
    };
    const mode_t umask_before = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder tmp;
        const std::filesystem::path target = tmp.path() / "settings.json";
        if (c.before != 0) {
            testing::write_bytes(target, "old");
            ::chmod(target.c_str(), c.before);
        }
        modes_at_flush.clear();
        set_flush_call(mode_recording_flush);
        write_json_atomic(target, "new");
        set_flush_call(nullptr);
        EXPECT_EQ(modes_at_flush, std::vector<mode_t>{c.mode});
        struct stat st {};
        ASSERT_EQ(::stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
    }
    ::umask(umask_before);
}

}  // namespace
}  // namespace wempo
