#include "updater/install_tree.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "temp_folder.h"

namespace wempo::updater {
namespace {

namespace fs = std::filesystem;

using testing::read_bytes;

void write_file(const fs::path& p, const std::string& bytes, bool executable = false) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    if (executable) chmod(p.c_str(), 0755);
}

class InstallTree : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "wempo-install-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        parent_ = dir_ / "opt";
        root_ = parent_ / "wempo";
        write_file(root_ / "bin" / "wempo", "old program", true);
        write_file(root_ / "share" / "old.txt", "old");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Packs the folder `stage` (its entries at the archive's top) into a .tar.gz.
    fs::path pack(const fs::path& stage) {
        const fs::path archive = dir_ / "update.tar.gz";
        const std::string cmd = "tar -czf '" + archive.string() + "' -C '" + stage.string() + "' .";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return archive;
    }
    fs::path good_archive() {
        const fs::path stage = dir_ / "stage";
        write_file(stage / "wempo-1.2.0-linux-x86_64" / "bin" / "wempo", "new program", true);
        write_file(stage / "wempo-1.2.0-linux-x86_64" / "share" / "new.txt", "new");
        return pack(stage);
    }
    // Only the tree itself in its parent: no unpacked folder left behind.
    void expect_parent_clean() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(parent_)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"wempo"});
    }
    void expect_old_tree() {
        EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "old program");
        EXPECT_TRUE(fs::exists(root_ / "share" / "old.txt"));
        expect_parent_clean();
    }

    fs::path dir_, parent_, root_;
};

TEST_F(InstallTree, AnInstallTreeOfItsOwnIsFoundAndOthersAreRefused) {
    auto t = find_install_target(root_ / "bin" / "wempo");
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_EQ(t.root, fs::canonical(root_));

    t = find_install_target(dir_ / "build" / "wempo");
    EXPECT_FALSE(t.ok);
    EXPECT_NE(t.error.find("does not run from an install tree"), std::string::npos) << t.error;

    write_file(root_ / "bin" / "other-program", "x", true);
    t = find_install_target(root_ / "bin" / "wempo");
    EXPECT_FALSE(t.ok);
    EXPECT_NE(t.error.find("update it through its package manager"), std::string::npos) << t.error;
}

TEST_F(InstallTree, AVerifiedArchiveReplacesTheWholeTree) {
    const auto r = install_archive(good_archive(), root_);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.executable, root_ / "bin" / "wempo");
    EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "new program");
    EXPECT_EQ(read_bytes(root_ / "share" / "new.txt"), "new");
    EXPECT_FALSE(fs::exists(root_ / "share" / "old.txt"));
    expect_parent_clean();
}

TEST_F(InstallTree, ABadArchiveLeavesTheOldTreeAndNothingElse) {
    struct Row {
        const char* name;
        void (*make)(const fs::path& stage);
    };
    const Row rows[] = {
        {"no program", [](const fs::path& s) { write_file(s / "wempo-1.2.0" / "share" / "x", "x"); }},
        {"program not executable",
         [](const fs::path& s) { write_file(s / "wempo-1.2.0" / "bin" / "wempo", "x"); }},
        {"two trees",
         [](const fs::path& s) {
             write_file(s / "a" / "bin" / "wempo", "x", true);
             write_file(s / "b" / "bin" / "wempo", "x", true);
         }},
        {"no top folder", [](const fs::path& s) { write_file(s / "bin" / "wempo", "x", true); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const fs::path stage = dir_ / ("stage-" + std::to_string(&row - rows));
        fs::create_directories(stage);
        row.make(stage);
        const auto r = install_archive(pack(stage), root_);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find("one tree with bin/wempo"), std::string::npos) << r.error;
        expect_old_tree();
    }
    // Not an archive at all, or one cut short.
    write_file(dir_ / "garbage.tar.gz", std::string(5000, 'g'));
    auto r = install_archive(dir_ / "garbage.tar.gz", root_);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("does not unpack"), std::string::npos) << r.error;
    expect_old_tree();
    const std::string whole = read_bytes(good_archive());
    write_file(dir_ / "short.tar.gz", whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(install_archive(dir_ / "short.tar.gz", root_).ok);
    expect_old_tree();
}

TEST_F(InstallTree, ATreeThatVanishedIsNotRecreated) {
    const fs::path archive = good_archive();
    fs::remove_all(root_);
    const auto r = install_archive(archive, root_);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("is gone"), std::string::npos) << r.error;
    EXPECT_TRUE(fs::is_empty(parent_));
}

}  // namespace
}  // namespace wempo::updater
