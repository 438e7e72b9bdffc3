#include "updater/download_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "temp_folder.h"
#include "updater/download_file.h"

namespace wempo::updater {
namespace {

using namespace std::chrono_literals;

// Closes the writer and waits for what it reports.
std::string close_and_wait(DownloadWriter& writer, bool discard) {
    std::promise<std::string> reported;
    auto result = reported.get_future();
    writer.close(discard, [&reported](const std::string& error) { reported.set_value(error); });
    if (result.wait_for(10s) != std::future_status::ready) return "the writer never reported";
    return result.get();
}

// An open descriptor, closed at the end of the test.
struct Descriptor {
    explicit Descriptor(int fd) : fd(fd) {}
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
    int fd;
};

TEST(DownloadWriter, WritesEveryChunkInOrderBeforeItReports) {
    testing::TempFolder tmp;
    const auto path = tmp.path() / "download";
    Descriptor file(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    ASSERT_GE(file.fd, 0);
    std::string error;
    auto writer = DownloadWriter::start(file.fd, 1 << 20, {}, error);
    ASSERT_TRUE(writer) << error;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        std::string chunk(1000 + i, static_cast<char>('a' + i % 26));
        expected += chunk;
        writer->push(std::move(chunk));
    }
    EXPECT_EQ(close_and_wait(*writer, false), "");
    EXPECT_EQ(testing::read_bytes(path), expected);
    EXPECT_FALSE(writer->failed());
}

TEST(DownloadWriter, AFullDiskIsReportedAndNothingMoreIsTaken) {
    Descriptor full(open("/dev/full", O_WRONLY | O_CLOEXEC));
    ASSERT_GE(full.fd, 0);
    std::string error;
    auto writer = DownloadWriter::start(full.fd, 1 << 20, {}, error);
    ASSERT_TRUE(writer) << error;
    for (int i = 0; i < 8; ++i) writer->push(std::string(64 * 1024, 'x'));
    EXPECT_EQ(close_and_wait(*writer, false), "cannot write the download (is the disk full?)");
    EXPECT_TRUE(writer->failed());
}

TEST(DownloadFile, AFileThatCannotBeMadeIsNoDownload) {
    testing::TempFolder tmp;
    std::string error;
    EXPECT_FALSE(DownloadFile::create(tmp.path() / "missing", ".tar.gz", error));
    EXPECT_EQ(error,
              "cannot write a file in " + (tmp.path() / "missing").string() + ": No such file or directory");
}

TEST(DownloadFile, IsWrittenAndReadBackThroughItsOneDescriptorAndHasNoName) {
    testing::TempFolder tmp;
    std::string error;
    auto file = DownloadFile::create(tmp.path(), ".tar.gz", error);
    ASSERT_TRUE(file) << error;
    // Nothing in the folder can be swapped for it, or opened as it.
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    EXPECT_TRUE(file->path().empty());
    auto writer = DownloadWriter::start(file->descriptor(), 1 << 20, {}, error);
    ASSERT_TRUE(writer) << error;
    writer->push("the whole download");
    EXPECT_EQ(close_and_wait(*writer, false), "");
    std::string back(64, '\0');
    const ssize_t n = pread(file->descriptor(), back.data(), back.size(), 0);
    ASSERT_GT(n, 0);
    back.resize(static_cast<std::size_t>(n));
    EXPECT_EQ(back, "the whole download");
    const int fd = file->descriptor();
    file->close();
    EXPECT_EQ(file->descriptor(), -1);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1) << "closed";
}

// A disk that does not keep up: the writer writes into a pipe that the test
// reads only when it chooses, so the writer waits with the rest queued.
struct SlowDisk {
    SlowDisk() {
        if (mkfifo(path.c_str(), 0600) == 0) reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader >= 0) writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    }
    ~SlowDisk() {
        if (writer >= 0) close(writer);
        if (reader >= 0) close(reader);
    }
    // What has reached the disk so far.
    std::size_t read_some() {
        std::string buffer(64 * 1024, '\0');
        const ssize_t n = read(reader, buffer.data(), buffer.size());
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    testing::TempFolder tmp;
    std::filesystem::path path = tmp.path() / "slow-disk";
    int reader = -1;
    int writer = -1;
};

TEST(DownloadWriter, IsFullAtTheHighMarkAndSaysWhenItHasRoomAgain) {
    SlowDisk disk;
    ASSERT_GE(disk.writer, 0);
    std::atomic<int> rooms{0};
    std::string error;
    constexpr std::size_t kHigh = 1 << 20;
    auto writer = DownloadWriter::start(
        disk.writer, kHigh, [&rooms] { ++rooms; }, error);
    ASSERT_TRUE(writer) << error;

    // Far more than the pipe holds, so the writer waits on it with the rest queued.
    constexpr std::size_t kChunk = 256 * 1024;
    std::size_t pushed = 0;
    while (!writer->full()) {
        writer->push(std::string(kChunk, 'z'));
        pushed += kChunk;
        ASSERT_LE(pushed, 8 * kHigh) << "the queue never filled";
    }
    EXPECT_EQ(rooms.load(), 0) << "no room while nothing was read";

    // Reading it all lets the writer drain below half the mark: it says so once.
    std::size_t read_back = 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (read_back < pushed && std::chrono::steady_clock::now() < deadline) {
        const std::size_t n = disk.read_some();
        if (n == 0) usleep(1000);
        read_back += n;
    }
    EXPECT_EQ(read_back, pushed);
    EXPECT_FALSE(writer->full());
    EXPECT_EQ(rooms.load(), 1);
    EXPECT_EQ(close_and_wait(*writer, false), "");
}

TEST(DownloadWriter, ADiscardedWriterDropsWhatWaitsAndReportsNoError) {
    SlowDisk disk;
    ASSERT_GE(disk.writer, 0);
    std::string error;
    auto writer = DownloadWriter::start(disk.writer, 1 << 20, {}, error);
    ASSERT_TRUE(writer) << error;
    // One chunk blocks the writer on the full pipe; the rest waits in the queue.
    for (int i = 0; i < 4; ++i) writer->push(std::string(256 * 1024, 'q'));
    std::promise<std::string> reported;
    auto result = reported.get_future();
    writer->close(true, [&reported](const std::string& e) { reported.set_value(e); });
    // Let the blocked write go; what was queued behind it is not written.
    std::size_t read_back = 0;
    while (result.wait_for(1ms) != std::future_status::ready) read_back += disk.read_some();
    EXPECT_EQ(result.get(), "");
    EXPECT_LE(read_back, 256u * 1024) << "only the write already under way reached the file";
}

}  // namespace
}  // namespace wempo::updater
