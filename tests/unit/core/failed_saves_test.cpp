// A save that fails (a full or read-only disk, a folder in the way) keeps its
// content and is written again until it works: the disk coming back loses
// nothing, and the end of the program tries once more.
#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/data_files.h"
#include "core/write_file_durably.h"
#include "temp_folder.h"

namespace wempo {
namespace {

namespace fs = std::filesystem;

std::string captured_stderr(const std::function<void()>& f) {
    ::testing::internal::CaptureStderr();
    f();
    return ::testing::internal::GetCapturedStderr();
}

// The data folder cannot be made while a file stands where it belongs; taking
// the file away is the disk coming back.
class FailedSaves : public ::testing::Test {
protected:
    void SetUp() override {
        forget_failed_saves();
        testing::write_bytes(blocker(), "x");
    }
    void TearDown() override { forget_failed_saves(); }

    fs::path blocker() const { return tmp.path() / "blocker"; }
    fs::path target() const { return blocker() / "settings.json"; }
    std::string failing_line() const {
        return "could not save " + target().string() + ": " +
               std::make_error_code(std::errc::not_a_directory).message() +
               "; changes are kept in memory until a save works\n";
    }
    std::string saved_line() const { return "saved " + target().string() + " again\n"; }

    testing::TempFolder tmp;
};

TEST_F(FailedSaves, TheNewestFailedContentIsWrittenOnceTheFileCanBeSavedAndSaysSoOnce) {
    EXPECT_EQ(captured_stderr([&] {
                  write_json_atomic(target(), "one");
                  write_json_atomic(target(), "two");
                  EXPECT_FALSE(retry_failed_saves());
              }),
              failing_line());
    EXPECT_FALSE(fs::exists(target()));

    fs::remove(blocker());
    EXPECT_EQ(captured_stderr([&] {
                  EXPECT_TRUE(retry_failed_saves());
                  EXPECT_TRUE(retry_failed_saves());  // nothing left: nothing said
              }),
              saved_line());
    EXPECT_EQ(testing::read_bytes(target()), "two");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(blocker())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"settings.json"}) << "no temporary file is left";
}

TEST_F(FailedSaves, ASaveThatWorksLeavesNothingOlderToLandAfterIt) {
    captured_stderr([&] { write_json_atomic(target(), "older"); });
    fs::remove(blocker());
    EXPECT_EQ(captured_stderr([&] { write_json_atomic(target(), "newer"); }), saved_line());
    EXPECT_EQ(captured_stderr([&] { EXPECT_TRUE(retry_failed_saves()); }), "");
    EXPECT_EQ(testing::read_bytes(target()), "newer");
}

TEST_F(FailedSaves, ADocumentTooLargeToReadBackIsNotTriedAgainButAnOlderFailedOneIs) {
    captured_stderr([&] {
        write_json_atomic(target(), "whole");
        write_json_atomic(target(), std::string(kDataFileSizeLimit + 1, ' '));
    });
    fs::remove(blocker());
    EXPECT_EQ(captured_stderr([&] { EXPECT_TRUE(retry_failed_saves()); }), saved_line());
    EXPECT_EQ(testing::read_bytes(target()), "whole");
}

TEST_F(FailedSaves, TheEndTriesOnceMoreAndNamesWhatStaysUnsaved) {
    captured_stderr([&] { write_json_atomic(target(), "changed"); });
    EXPECT_EQ(captured_stderr([] { retry_failed_saves_at_the_end(); }),
              "could not save " + target().string() +
                  " before the end: " + std::make_error_code(std::errc::not_a_directory).message() +
                  "; the changes since its last save are lost\n");

    fs::remove(blocker());
    EXPECT_EQ(captured_stderr([] { retry_failed_saves_at_the_end(); }), saved_line());
    EXPECT_EQ(testing::read_bytes(target()), "changed");
}

// The twin is made first and the file replaced by it; a write that fails
// after the twin was made (a full disk fails the write or the flush) takes
// the twin away again instead of leaving it, often empty, beside the file.
fs::path replaced_target;
int failing_flush(int) {
    errno = ENOSPC;
    return -1;
}
int flush_then_put_a_folder_in_place(int fd) {
    fs::remove(replaced_target);
    fs::create_directories(replaced_target / "inside");
    return ::fsync(fd);
}

// A twin that did not get all of its content goes; one that did but cannot
// take the file's place keeps it.
TEST(FailedWrite, LeavesNoPartialTemporaryFileBehind) {
    struct Case {
        const char* name;
        FlushCall flush;
        bool twin_kept;
    };
    const Case cases[] = {
        {"the twin cannot be written to disk", failing_flush, false},
        {"the twin cannot replace the file", flush_then_put_a_folder_in_place, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder tmp;
        replaced_target = tmp.path() / "settings.json";
        testing::write_bytes(replaced_target, "old");
        set_flush_call(c.flush);
        const std::error_code error = write_file_durably(replaced_target, "new", true);
        set_flush_call(nullptr);
        EXPECT_TRUE(error);
        const fs::path twin = replaced_target.string() + ".tmp";
        EXPECT_EQ(fs::exists(twin), c.twin_kept);
        if (c.twin_kept) {
            EXPECT_EQ(testing::read_bytes(twin), "new");
        }
    }
}

}  // namespace
}  // namespace wempo
