#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>

#include "core/catalogue.h"
#include "core/data_files.h"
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

}  // namespace
}  // namespace wempo
