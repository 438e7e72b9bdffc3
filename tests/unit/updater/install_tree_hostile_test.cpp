// Archives that try to reach outside the unpack folder, made member by member.
// Each is a signed-looking release (a whole tree with bin/wempo) plus one
// hostile member; each must be refused with the old tree left in place and
// nothing written anywhere in the scratch folder but where the updater works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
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
using testing::hardlink_member;
using testing::Member;
using testing::read_bytes;
using testing::symlink_member;
using testing::write_archive;
using testing::write_bytes;

// Every path below `dir`, links not followed.
std::set<std::string> everything_in(const fs::path& dir) {
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        out.insert(it->path().lexically_relative(dir).string());
    return out;
}

// Installs the archive the way the updater does: through one open descriptor.
InstallResult install(const fs::path& archive, const fs::path& root) {
    const int fd = open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << archive;
    InstallResult r = install_archive(fd, root);
    close(fd);
    return r;
}

class HostileArchive : public ::testing::Test {
protected:
    void SetUp() override {
        // The scratch folder: opt/wempo is the tree, victim a file beside it.
        scratch_ = fs::canonical(dir_.path());
        root_ = scratch_ / "opt" / "wempo";
        fs::create_directories(root_ / "bin");
        write_bytes(root_ / "bin" / "wempo", "old program");
        chmod((root_ / "bin" / "wempo").c_str(), 0755);
        write_bytes(scratch_ / "victim", "victim");
        before_ = everything_in(scratch_);
    }

    // A whole release tree, and the hostile member after it.
    fs::path archive_with(const std::vector<Member>& hostile) {
        std::vector<Member> members = {folder_member("wempo-1.2.0/"), folder_member("wempo-1.2.0/bin/"),
                                       file_member("wempo-1.2.0/bin/wempo", "new program", 0755),
                                       folder_member("wempo-1.2.0/share/")};
        members.insert(members.end(), hostile.begin(), hostile.end());
        const fs::path archive = scratch_ / "opt" / ".wempo-download-Ab12Cd.tar.gz";
        write_archive(archive, members);
        return archive;
    }

    testing::TempFolder dir_;
    fs::path scratch_, root_;
    std::set<std::string> before_;
};

TEST_F(HostileArchive, EachMemberThatCouldReachOutIsRefusedAndNothingIsWrittenOutside) {
    struct Row {
        const char* what;
        std::vector<Member> members;
        const char* why;
    };
    const std::string abs = scratch_.string();
    const Row rows[] = {
        {"a \"..\" member", {file_member("wempo-1.2.0/../../../escaped", "x")}, "is refused"},
        {"a member that starts with \"..\"", {file_member("../../escaped", "x")}, "is refused"},
        {"an absolute name", {file_member(abs + "/escaped", "x")}, "is refused"},
        {"a link out of the tree, then a file through it",
         {symlink_member("wempo-1.2.0/share/out", "../../../.."),
          file_member("wempo-1.2.0/share/out/escaped", "x")},
         "link that leads out of the tree (wempo-1.2.0/share/out)"},
        {"an absolute link, then a file through it",
         {symlink_member("wempo-1.2.0/share/out", abs), file_member("wempo-1.2.0/share/out/escaped", "x")},
         "link that leads out of the tree"},
        {"links that each stay inside but together lead out",
         {symlink_member("wempo-1.2.0/share/here", ".."),
          symlink_member("wempo-1.2.0/share/up", "here/../..")},
         "the link wempo-1.2.0/share/up leads out of the tree"},
        {"a file through a link inside the tree",
         {symlink_member("wempo-1.2.0/share/here", ".."), file_member("wempo-1.2.0/share/here/x", "x")},
         "is refused"},
        {"a hard link out of the tree",
         {hardlink_member("wempo-1.2.0/share/victim", "../../victim")},
         "hard link (wempo-1.2.0/share/victim)"},
        {"a hard link inside the tree",
         {hardlink_member("wempo-1.2.0/share/again", "wempo-1.2.0/bin/wempo")},
         "hard link"},
        {"a device node",
         {Member{Member::Kind::CharDevice, "wempo-1.2.0/share/null", "", 0666}},
         "device, FIFO or socket (wempo-1.2.0/share/null)"},
        {"a FIFO",
         {Member{Member::Kind::Fifo, "wempo-1.2.0/share/fifo", "", 0644}},
         "device, FIFO or socket"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path archive = archive_with(row.members);
        const InstallResult r = install(archive, root_);
        fs::remove(archive);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(row.why), std::string::npos) << r.error;
        EXPECT_EQ(everything_in(scratch_), before_);
        EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "old program");
        EXPECT_EQ(read_bytes(scratch_ / "victim"), "victim");
        struct stat st {};
        ASSERT_EQ(lstat((scratch_ / "victim").c_str(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u);
    }
    // The same release with links that stay inside its tree is installed,
    // links as they are, and its program stays runnable.
    const InstallResult r =
        install(archive_with({file_member("wempo-1.2.0/share/lib.so.1", "library"),
                              symlink_member("wempo-1.2.0/share/lib.so", "lib.so.1"),
                              symlink_member("wempo-1.2.0/share/program", "../bin/wempo"),
                              folder_member("wempo-1.2.0/share/deep/"),
                              symlink_member("wempo-1.2.0/share/deep/top", "../../share/./lib.so")}),
                root_);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(read_bytes(root_ / "share" / "lib.so"), "library");
    EXPECT_EQ(read_bytes(root_ / "share" / "program"), "new program");
    EXPECT_EQ(read_bytes(root_ / "share" / "deep" / "top"), "library");
    EXPECT_EQ(fs::read_symlink(root_ / "share" / "lib.so"), "lib.so.1");
    EXPECT_EQ(access((root_ / "bin" / "wempo").c_str(), X_OK), 0);
}

}  // namespace
}  // namespace wempo::updater
