// Whether the process still has a file open inside a folder: the quit waits
// on it until the web engine has closed its storage.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"

namespace wempo::platform {
namespace {

namespace fs = std::filesystem;

class OpenFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "wempo-open-files-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "webview" / "Local Storage" / "leveldb");
        fs::create_directories(root_ / "webview-cache");
        fs::create_symlink(root_, root_.parent_path() / (root_.filename().string() + "-link"));
    }
    void TearDown() override {
        fs::remove(root_.parent_path() / (root_.filename().string() + "-link"));
        fs::remove_all(root_);
    }
    fs::path root_;
};

TEST_F(OpenFilesTest, SeesAFileOpenAtAnyDepthUntilItIsClosed) {
    const fs::path folder = root_ / "webview";
    EXPECT_EQ(holds_files_open_in(folder), false);
    {
        std::ofstream log(folder / "Local Storage" / "leveldb" / "000003.log");
        ASSERT_TRUE(log);
        EXPECT_EQ(holds_files_open_in(folder), true);
        // The same folder reached through a symbolic link.
        const fs::path linked = root_.parent_path() / (root_.filename().string() + "-link") / "webview";
        EXPECT_EQ(holds_files_open_in(linked), true);
    }
    EXPECT_EQ(holds_files_open_in(folder), false);
}

TEST_F(OpenFilesTest, AFileInASiblingWithTheSamePrefixDoesNotCount) {
    std::ofstream cache(root_ / "webview-cache" / "index");
    ASSERT_TRUE(cache);
    EXPECT_EQ(holds_files_open_in(root_ / "webview"), false);
    EXPECT_EQ(holds_files_open_in(root_ / "webview-cache"), true);
}

// A writer at work shows as a change of what is open: a file grown, one
// more opened, one closed.
TEST_F(OpenFilesTest, NamesEachOpenFileWithItsSize) {
    const fs::path folder = root_ / "webview";
    const fs::path log = fs::canonical(folder) / "Local Storage" / "leveldb" / "000003.log";
    std::ofstream out(log);
    ASSERT_TRUE(out);
    const auto first = files_open_in(folder);
    ASSERT_TRUE(first.has_value());
    ASSERT_EQ(first->size(), 1u);
    EXPECT_EQ(first->front().path, log);
    EXPECT_EQ(first->front().size, 0u);
    out << "record" << std::flush;
    const auto grown = files_open_in(folder);
    ASSERT_TRUE(grown.has_value());
    ASSERT_EQ(grown->size(), 1u);
    EXPECT_EQ(grown->front().size, 6u);
    EXPECT_NE(*grown, *first);
    out.close();
    EXPECT_EQ(files_open_in(folder), std::vector<OpenFile>{});
}

TEST_F(OpenFilesTest, AMissingFolderHoldsNothing) { EXPECT_EQ(holds_files_open_in(root_ / "none"), false); }

}  // namespace
}  // namespace wempo::platform
