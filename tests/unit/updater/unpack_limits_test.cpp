// The caps an unpack has beside its time limit: what the members add up to,
// how many there are, and how far the archive may grow. A signed archive
// over any of them is refused whole, with the old tree left as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "temp_folder.h"
#include "updater/install_tree.h"

namespace wempo::updater {
namespace {

namespace fs = std::filesystem;
using testing::file_member;
using testing::folder_member;
using testing::Member;
using testing::read_bytes;
using testing::write_archive;
using testing::write_bytes;

constexpr std::uint64_t kMiB = 1024 * 1024;

// Bytes that do not shrink.
std::string noise(std::size_t n) {
    std::mt19937 random(static_cast<unsigned>(n));
    std::string out(n, '\0');
    for (auto& c : out) c = static_cast<char>(random());
    return out;
}

// A release tree (three members, "new program" of 11 bytes) and `more`.
std::vector<Member> release_with(std::vector<Member> more) {
    std::vector<Member> members = {folder_member("wempo-1.2.0/"), folder_member("wempo-1.2.0/bin/"),
                                   file_member("wempo-1.2.0/bin/wempo", "new program", 0755)};
    members.insert(members.end(), more.begin(), more.end());
    return members;
}

TEST(UnpackLimits, AnArchiveOverACapIsRefusedWholeWithAClearReason) {
    testing::TempFolder dir;
    const fs::path parent = fs::canonical(dir.path()) / "opt";
    const fs::path root = parent / "wempo";
    fs::create_directories(root / "bin");
    write_bytes(root / "bin" / "wempo", "old program");
    chmod((root / "bin" / "wempo").c_str(), 0755);

    // Caps loose enough that only the one a row is about can be met.
    const UnpackLimits loose{.bytes = 64 * kMiB, .entries = 100, .ratio = 1000};
    auto with = [&](auto change) {
        UnpackLimits l = loose;
        change(l);
        return l;
    };
    struct Row {
        const char* what;
        UnpackLimits limits;
        std::vector<Member> members;
        const char* refused;  // nullptr: installed
    };
    const Row rows[] = {
        {"within every cap", with([](UnpackLimits& l) { l.bytes = 10000; }),
         release_with({file_member("wempo-1.2.0/a", noise(4000)), file_member("wempo-1.2.0/b", noise(4000))}),
         nullptr},
        {"exactly at the byte and member caps", with([](UnpackLimits& l) {
             l.bytes = 11 + 4000 + 3989;
             l.entries = 5;
         }),
         release_with({file_member("wempo-1.2.0/a", noise(4000)), file_member("wempo-1.2.0/b", noise(3989))}),
         nullptr},
        {"one byte more than the byte cap", with([](UnpackLimits& l) { l.bytes = 11 + 4000 + 3988; }),
         release_with({file_member("wempo-1.2.0/a", noise(4000)), file_member("wempo-1.2.0/b", noise(3989))}),
         "the archive unpacks to more than 7999 bytes"},
        {"one member larger than the byte cap", with([](UnpackLimits& l) { l.bytes = 1 * kMiB; }),
         release_with({file_member("wempo-1.2.0/big", noise(2 * kMiB))}),
         "the archive unpacks to more than 1 MiB"},
        {"one member more than the member cap", with([](UnpackLimits& l) { l.entries = 4; }),
         release_with({folder_member("wempo-1.2.0/share/"), file_member("wempo-1.2.0/share/x", "x")}),
         "the archive holds more than 4 members"},
        {"many empty members", with([](UnpackLimits& l) { l.entries = 50; }),
         [] {
             std::vector<Member> many;
             for (int i = 0; i < 60; ++i)
                 many.push_back(file_member("wempo-1.2.0/e" + std::to_string(i), ""));
             return release_with(many);
         }(),
         "the archive holds more than 50 members"},
        // Four mebibytes of one byte shrink to a few kilobytes.
        {"growing more than the ratio cap", UnpackLimits{},
         release_with({file_member("wempo-1.2.0/zeros", std::string(4 * kMiB, '\0'))}),
         "the archive unpacks to more than 20 times its own size"},
        {"a release that shrinks as programs do", UnpackLimits{},
         release_with({file_member("wempo-1.2.0/lib", noise(300000) + std::string(600000, 'a'))}), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path archive = dir.path() / "release.tar.gz";
        write_archive(archive, row.members);
        const int fd = open(archive.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        const InstallResult r = install_archive(fd, root, row.limits);
        close(fd);
        if (row.refused == nullptr) {
            ASSERT_TRUE(r.ok) << r.error;
            EXPECT_EQ(read_bytes(root / "bin" / "wempo"), "new program");
            // Back to the old tree for the next row.
            std::string error;
            ASSERT_EQ(restore_kept_tree(r.kept, root, error), Restore::Restored) << error;
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.error, std::string("install: ") + row.refused);
        }
        EXPECT_EQ(read_bytes(root / "bin" / "wempo"), "old program");
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(parent)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"wempo"});
    }
}

}  // namespace
}  // namespace wempo::updater
