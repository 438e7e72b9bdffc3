/*
 * Tests the updater's install tree: finding the tree a program runs from, installing an archive
 * over it through one open descriptor, keeping the old tree beside the new one until confirm_tree
 * claims it or restore_kept_tree brings it back, and clearing leftovers at start. Each test builds
 * its own tree, opt/wempo with bin/wempo and share/old.txt, under a fresh mkdtemp folder in SetUp
 * and removes that folder in TearDown. Archives are packed by the system tar from a staged folder.
 * One test hooks set_flush_call to record every flush and check the order in which an install and
 * a confirmation reach the disk.
 */
#include "updater/install_tree.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/write_file_durably.h"
#include "temp_folder.h"

namespace wempo::updater {
namespace {

namespace fs = std::filesystem;

using testing::read_bytes;
using namespace std::chrono_literals;

// Parent folders are created first, so one call can write a deep path. Mode 0755 is set only when
// asked; the "program not executable" row below depends on the default mode being refused.
void write_file(const fs::path& p, const std::string& bytes, bool executable = false) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
    if (executable) chmod(p.c_str(), 0755);
}

// Installs the archive the way the updater does: through one open descriptor.
InstallResult install(const fs::path& archive, const fs::path& root, const UnpackLimits& limits = {}) {
    // The descriptor is closed here whatever install_archive returns. A failed open is recorded as
    // a test failure, but -1 is still passed on, so the install's own error handling runs too.
    const int fd = open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << archive;
    InstallResult r = install_archive(fd, root, limits);
    close(fd);
    return r;
}

class InstallTree : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp fills in the trailing XXXXXX in place, so the buffer then holds the new folder's
        // name. parent_ is where the kept, new and download siblings of the tree appear.
        std::string pattern = (fs::temp_directory_path() / "wempo-install-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        parent_ = dir_ / "opt";
        root_ = parent_ / "wempo";
        write_file(root_ / "bin" / "wempo", "old program", true);
        write_file(root_ / "share" / "old.txt", "old");
    }
    void TearDown() override {
        // The error_code form keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Packs the folder `stage` (its entries at the archive's top) into a .tar.gz.
    fs::path pack(const fs::path& stage) {
        // Every pack writes to this same path, so each pack replaces the archive made before it.
        const fs::path archive = dir_ / "update.tar.gz";
        // With "-C stage ." every entry sits under "./", so the archive has a single top folder
        // only when the stage holds exactly one folder. The "two trees" and "no top folder" rows
        // depend on this.
        const std::string cmd = "tar -czf '" + archive.string() + "' -C '" + stage.string() + "' .";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        return archive;
    }
    fs::path good_archive() {
        // A valid release has one top folder with an executable bin/wempo and a new file. A
        // replaced tree is told from the old one both by content and by share/old.txt being gone.
        const fs::path stage = dir_ / "stage";
        write_file(stage / "wempo-1.2.0-linux-x86_64" / "bin" / "wempo", "new program", true);
        write_file(stage / "wempo-1.2.0-linux-x86_64" / "share" / "new.txt", "new");
        return pack(stage);
    }
    static std::vector<std::string> names_in(const fs::path& dir) {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // Sorted, so comparisons do not depend on the order in which the directory lists its
        // entries.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Only the tree itself in its parent: no unpacked folder left behind.
    void expect_parent_clean() { EXPECT_EQ(names_in(parent_), std::vector<std::string>{"wempo"}); }
    // A failed install must leave the old program, the old share file and no sibling in parent_.
    void expect_old_tree() {
        EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "old program");
        EXPECT_TRUE(fs::exists(root_ / "share" / "old.txt"));
        expect_parent_clean();
    }

    fs::path dir_, parent_, root_;
};

TEST_F(InstallTree, AnInstallTreeOfItsOwnIsFoundAndOthersAreRefused) {
    // A program whose bin holds only wempo is found, and the root comes back canonical. A program
    // outside such a tree is refused. Once bin gains a second program, the same path is refused
    // with the package-manager error.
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

TEST_F(InstallTree, AVerifiedArchiveReplacesTheWholeTreeAndKeepsTheOldOneUntilClaimed) {
    const auto r = install(good_archive(), root_);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.executable, root_ / "bin" / "wempo");
    EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "new program");
    EXPECT_EQ(read_bytes(root_ / "share" / "new.txt"), "new");
    EXPECT_FALSE(fs::exists(root_ / "share" / "old.txt"));
    // The old tree waits beside it, whole, for the new copy to start.
    EXPECT_EQ(r.kept.parent_path(), parent_);
    // rfind(prefix, 0) == 0 is a starts-with test. The kept name carries the tree's own name,
    // wempo, after ".wempo-kept-".
    EXPECT_EQ(r.kept.filename().string().rfind(".wempo-kept-wempo-", 0), 0u) << r.kept;
    EXPECT_EQ(read_bytes(r.kept / "bin" / "wempo"), "old program");
    // The only siblings are the new tree and the kept one, so the unpack folder was not left
    // behind.
    EXPECT_EQ(names_in(parent_), (std::vector<std::string>{r.kept.filename().string(), "wempo"}));
    // The new tree is marked unconfirmed, naming the tree kept for it.
    EXPECT_EQ(read_bytes(root_ / kUnconfirmedMarker), r.kept.filename().string() + "\n");
    // A copy that has shown its page claims it (the claim is the rename)
    // and drops the marker.
    const auto claimed = confirm_tree(root_);
    ASSERT_EQ(claimed.size(), 1u);
    EXPECT_EQ(claimed[0].filename().string().rfind(".wempo-done-wempo-", 0), 0u) << claimed[0];
    EXPECT_FALSE(fs::exists(r.kept));
    EXPECT_FALSE(fs::exists(root_ / kUnconfirmedMarker));
    remove_trees(claimed);
    expect_parent_clean();
    EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "new program");
}

TEST_F(InstallTree, ARollbackAndAConfirmationClaimTheKeptTreeOnce) {
    // Rolled back first: the old tree is back, the new one gone, and a late
    // confirmation finds nothing to claim.
    auto r = install(good_archive(), root_);
    ASSERT_TRUE(r.ok) << r.error;
    std::string error;
    // Rolling back first returns Restored and drops the marker. A later confirm_tree then returns
    // nothing, because the kept tree is no longer there.
    EXPECT_EQ(restore_kept_tree(r.kept, root_, error), Restore::Restored) << error;
    expect_old_tree();
    EXPECT_FALSE(fs::exists(root_ / kUnconfirmedMarker));
    EXPECT_TRUE(confirm_tree(root_).empty());
    // Confirmed first: the rollback finds the kept tree claimed and leaves
    // the new tree where it is.
    r = install(good_archive(), root_);
    ASSERT_TRUE(r.ok) << r.error;
    // After a confirmation the kept tree is gone, so the rollback reports AlreadyClaimed and must
    // not touch the new tree.
    remove_trees(confirm_tree(root_));
    EXPECT_EQ(restore_kept_tree(r.kept, root_, error), Restore::AlreadyClaimed);
    EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "new program");
    expect_parent_clean();
}

TEST_F(InstallTree, AnUnpackOverItsTimeLimitStopsAndLeavesTheOldTree) {
    // A limit of 0s cannot be met, so this reaches the time-out path without needing a slow
    // archive. The old tree must stay and no unpack folder may remain.
    const auto r = install(good_archive(), root_, {.time = 0s});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("took too long"), std::string::npos) << r.error;
    expect_old_tree();
}

TEST_F(InstallTree, LeftoversOfThisTreeAreRemovedAtStartAndNothingElse) {
    // The tree in place is confirmed (it has no marker): a tree kept beside
    // it is a rollback or a removal cut short, and goes too.
    const std::vector<std::string> leftovers = {".wempo-new-a1B2c3", ".wempo-done-wempo-Zz9yY8",
                                                ".wempo-kept-wempo-Kk1Kk1"};
    for (const auto& name : leftovers) write_file(parent_ / name / "bin" / "wempo", "x", true);
    write_file(parent_ / ".wempo-download-Qw3Er4.tar.gz", "partial");
    // The rest is not ours to touch.
    const std::vector<std::string> others = {".wempo-kept-wempo2-Kk1Kk1",
                                             ".wempo-done-wempo2-Kk1Kk1",
                                             ".wempo-new-short",
                                             ".wempo-new-a1B2c3d",
                                             ".wempo-new-a1B-c3",
                                             ".wempo-kept-wempo-Kk1Kk",
                                             ".wempo-download-Qw3Er4.tar.gz.keep",
                                             "wempo2"};
    for (const auto& name : others) write_file(parent_ / name / "keep", "x");
    write_file(parent_ / ".wempo-download-Qw3Er4", "no suffix");
    // Links whose names match the pattern are left in place, and the folder they point to keeps
    // its file. Only real folders are removed, and links are never followed.
    fs::create_directory_symlink(dir_ / "elsewhere", parent_ / ".wempo-new-l1nk00");
    fs::create_directory_symlink(dir_ / "elsewhere", parent_ / ".wempo-kept-wempo-l1nk00");
    write_file(dir_ / "elsewhere" / "keep", "x");

    remove_leftovers(root_);
    std::vector<std::string> want = others;
    want.push_back(".wempo-download-Qw3Er4");
    want.push_back(".wempo-new-l1nk00");
    want.push_back(".wempo-kept-wempo-l1nk00");
    want.push_back("wempo");
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_in(parent_), want);
    EXPECT_TRUE(fs::exists(dir_ / "elsewhere" / "keep"));
    EXPECT_EQ(read_bytes(root_ / "bin" / "wempo"), "old program");
}

TEST_F(InstallTree, WhileTheTreeIsUnconfirmedItsKeptTreeStaysAtStartUntilAPageConfirmsIt) {
    const auto r = install(good_archive(), root_);
    ASSERT_TRUE(r.ok) << r.error;
    // While the tree is still unconfirmed, an unpack leftover is removed, but its kept tree stays
    // for a later confirmation or rollback.
    write_file(parent_ / ".wempo-new-a1B2c3" / "x", "x");
    remove_leftovers(root_);
    EXPECT_EQ(names_in(parent_), (std::vector<std::string>{r.kept.filename().string(), "wempo"}));
    EXPECT_EQ(read_bytes(r.kept / "bin" / "wempo"), "old program");
    remove_trees(confirm_tree(root_));
    expect_parent_clean();
}

TEST_F(InstallTree, TheNewTreeIsOnDiskBeforeTheSwapAndTheSwapBeforeTheInstallEnds) {
    // What each flush forced to disk, and which program the tree held then.
    struct Flush {
        std::string what;
        std::string program_in_place;
    };
    // Static, so the lambdas, which capture nothing, can reach them.
    static std::vector<Flush> flushed;
    static fs::path watched;
    flushed.clear();
    watched = root_ / "bin" / "wempo";
    set_flush_call([](int fd) {
        std::error_code ec;
        // /proc/self/fd/N resolves a descriptor to its path, so each flush is recorded by the file
        // or folder it forced. This makes the test Linux-only.
        const fs::path what = fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
        // Reading the live program at each flush shows whether the swap had already happened then.
        flushed.push_back({what.string(), read_bytes(watched)});
        return 0;
    });
    const auto r = install(good_archive(), root_);
    set_flush_call(nullptr);
    ASSERT_TRUE(r.ok) << r.error;

    // Every file and folder of the new tree, its marker among them, while the
    // old tree is still in place; then the parent, with the new one in place.
    std::set<std::string> tree_parts;
    // The empty part stands for the release folder itself.
    for (const std::string part : {"", "bin", "bin/wempo", "share", "share/new.txt", kUnconfirmedMarker})
        tree_parts.insert(part);
    std::set<std::string> seen;
    std::size_t i = 0;
    // Every flush taken while the old program is still in place must be of a path inside the
    // .wempo-new- unpack folder. The loop stops at the first flush that sees the new program.
    for (; i < flushed.size() && flushed[i].program_in_place == "old program"; ++i) {
        const fs::path p = flushed[i].what;
        const std::string name = p.string();
        const auto at = name.find("/wempo-1.2.0-linux-x86_64");
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_NE(name.find("/.wempo-new-"), std::string::npos) << name;
        // For example, ".../opt/.wempo-new-ab12cd/wempo-1.2.0-linux-x86_64/bin/wempo" gives
        // "/bin/wempo", and erasing the slash gives "bin/wempo". The folder itself gives "".
        std::string rel = name.substr(at + std::string("/wempo-1.2.0-linux-x86_64").size());
        if (!rel.empty()) rel.erase(0, 1);
        seen.insert(rel);
    }
    EXPECT_EQ(seen, tree_parts);
    // Exactly one flush comes after the swap: the parent folder, which makes the rename lasting.
    ASSERT_EQ(flushed.size(), i + 1) << "one flush after the swap";
    EXPECT_EQ(flushed[i].what, parent_.string());
    EXPECT_EQ(flushed[i].program_in_place, "new program");

    // Confirming: the marker's removal, the claim and the swap are on disk
    // before the kept tree is handed out for removal.
    flushed.clear();
    set_flush_call([](int fd) {
        std::error_code ec;
        flushed.push_back({fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string(), ""});
        return 0;
    });
    const auto claimed = confirm_tree(root_);
    set_flush_call(nullptr);
    ASSERT_EQ(claimed.size(), 1u);
    std::vector<std::string> what;
    for (const auto& f : flushed) what.push_back(f.what);
    // The root is flushed first, for the marker's removal, then the parent, for the claim's
    // rename. Both happen before anything is deleted.
    EXPECT_EQ(what, (std::vector<std::string>{root_.string(), parent_.string()}));
    EXPECT_TRUE(fs::exists(claimed[0] / "bin" / "wempo")) << "nothing removed yet";
    remove_trees(claimed);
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
        // &row - rows is the row's index, so each row stages into its own folder and no files
        // carry over from an earlier row.
        const fs::path stage = dir_ / ("stage-" + std::to_string(&row - rows));
        fs::create_directories(stage);
        row.make(stage);
        const auto r = install(pack(stage), root_);
        EXPECT_FALSE(r.ok);
        // All four shapes fail with the same text, so the checks are about the tree's shape rather
        // than each case.
        EXPECT_NE(r.error.find("one tree with bin/wempo"), std::string::npos) << r.error;
        expect_old_tree();
    }
    // Not an archive at all, or one cut short.
    write_file(dir_ / "garbage.tar.gz", std::string(5000, 'g'));
    auto r = install(dir_ / "garbage.tar.gz", root_);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("does not unpack"), std::string::npos) << r.error;
    expect_old_tree();
    const std::string whole = read_bytes(good_archive());
    write_file(dir_ / "short.tar.gz", whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(install(dir_ / "short.tar.gz", root_).ok);
    expect_old_tree();
}

TEST_F(InstallTree, ATreeThatVanishedIsNotRecreated) {
    const fs::path archive = good_archive();
    fs::remove_all(root_);
    const auto r = install(archive, root_);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("is gone"), std::string::npos) << r.error;
    // The parent stays empty: nothing is unpacked or kept when the tree to replace is gone.
    EXPECT_TRUE(fs::is_empty(parent_));
}

}  // namespace
}  // namespace wempo::updater
