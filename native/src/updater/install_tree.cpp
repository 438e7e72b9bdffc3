#include "updater/install_tree.h"

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/write_file_durably.h"
#include "updater/unpack.h"

namespace wempo::updater {
namespace {

namespace fs = std::filesystem;
constexpr const char* kProgram = "wempo";
constexpr std::string_view kNew = ".wempo-new-";
constexpr std::string_view kDownload = ".wempo-download-";
constexpr std::string_view kKept = ".wempo-kept-";
constexpr std::string_view kDone = ".wempo-done-";
constexpr std::size_t kRandomLetters = 6;  // mkdtemp's and QTemporaryFile's XXXXXX

InstallResult refuse(std::string error) {
    InstallResult r;
    r.error = "install: " + std::move(error);
    return r;
}

bool is_program(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(fs::symlink_status(p, ec)) && access(p.c_str(), X_OK) == 0;
}

// The one folder at the archive's top, which must hold bin/wempo.
bool find_new_tree(const fs::path& unpacked, fs::path& tree) {
    std::error_code ec;
    int count = 0;
    for (const auto& e : fs::directory_iterator(unpacked, ec)) {
        ++count;
        tree = e.path();
    }
    if (ec || count != 1) return false;
    return fs::is_directory(fs::symlink_status(tree, ec)) && is_program(tree / "bin" / kProgram);
}

bool is_random(std::string_view s) {
    if (s.size() != kRandomLetters) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// `name` is exactly prefix, six random letters, suffix.
bool matches(std::string_view name, std::string_view prefix, std::string_view suffix = {}) {
    if (name.size() != prefix.size() + kRandomLetters + suffix.size()) return false;
    return name.substr(0, prefix.size()) == prefix && name.substr(name.size() - suffix.size()) == suffix &&
           is_random(name.substr(prefix.size(), kRandomLetters));
}

std::string kept_prefix(const fs::path& root) { return std::string(kKept) + root.filename().string() + "-"; }
std::string done_prefix(const fs::path& root) { return std::string(kDone) + root.filename().string() + "-"; }

// What this user made beside the tree: an entry of another owner is never touched.
bool ours(const fs::path& p, bool folder) {
    struct stat st {};
    if (lstat(p.c_str(), &st) != 0 || st.st_uid != geteuid()) return false;
    return folder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

// Renames a kept tree to its done name; false when another claim came first.
bool claim(const fs::path& kept, const fs::path& root, fs::path& done) {
    const std::string name = kept.filename().string();
    done = kept.parent_path() / (done_prefix(root) + name.substr(name.size() - kRandomLetters));
    return renameat2(AT_FDCWD, kept.c_str(), AT_FDCWD, done.c_str(), RENAME_NOREPLACE) == 0;
}

// Writes the marker into a tree not yet swapped in: it names the kept tree
// the tree will be exchanged with. Whatever the archive had under that name
// goes first; the marker is a new file of this user's.
std::error_code write_marker(const fs::path& tree, const std::string& kept_name) {
    const fs::path marker = tree / kUnconfirmedMarker;
    std::error_code ec;
    fs::remove_all(marker, ec);
    if (ec) return ec;
    const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return {errno, std::generic_category()};
    const std::error_code error = write_all(fd, kept_name + "\n");
    close(fd);
    return error;
}

// Forces every file and folder of `tree` to disk (links live in their
// folders), the tree itself last: after a power cut the tree is whole.
std::error_code flush_tree(const fs::path& tree) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(tree, ec), end; !ec && it != end; it.increment(ec)) {
        const auto type = it->symlink_status(ec).type();
        if (ec) return ec;
        if (type == fs::file_type::directory) {
            if (auto e = flush_folder(it->path())) return e;
        } else if (type == fs::file_type::regular) {
            const int fd = open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) return {errno, std::generic_category()};
            const std::error_code e = flush_descriptor(fd);
            close(fd);
            if (e) return e;
        }
    }
    if (ec) return ec;
    return flush_folder(tree);
}

// A marker counts only as a file of this user's own.
bool marked(const fs::path& root) {
    struct stat st {};
    return lstat((root / kUnconfirmedMarker).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == geteuid();
}

std::vector<fs::path> kept_trees_of(const fs::path& root) {
    std::vector<fs::path> kept;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(root.parent_path(), ec))
        if (is_kept_tree_of(root, e.path())) kept.push_back(e.path());
    return kept;
}

// Claims every kept tree of root; the done folders.
std::vector<fs::path> claim_all(const fs::path& root) {
    std::vector<fs::path> claimed;
    for (const auto& k : kept_trees_of(root)) {
        fs::path done;
        if (claim(k, root, done)) claimed.push_back(done);
    }
    return claimed;
}

}  // namespace

InstallTarget find_install_target(const fs::path& executable) {
    InstallTarget t;
    std::error_code ec;
    const fs::path exe = fs::weakly_canonical(executable, ec);
    const fs::path bin = exe.parent_path();
    const fs::path root = bin.parent_path();
    if (ec || exe.filename() != kProgram || bin.filename() != "bin" || root == root.root_path()) {
        t.error = "install: Wempo does not run from an install tree of its own, so it cannot update itself";
        return t;
    }
    int entries = 0;
    for (const auto& e : fs::directory_iterator(bin, ec)) {
        (void)e;
        ++entries;
    }
    if (ec || entries != 1) {
        t.error = "install: Wempo was installed with the system (" + bin.string() +
                  " holds other programs); update it through its package manager";
        return t;
    }
    if (access(root.c_str(), W_OK) != 0 || access(root.parent_path().c_str(), W_OK) != 0) {
        t.error = "install: " + root.string() + " cannot be written; update Wempo the way it was installed";
        return t;
    }
    t.ok = true;
    t.root = root;
    return t;
}

InstallResult install_archive(int archive_fd, const fs::path& root, const UnpackLimits& limits) {
    std::error_code ec;
    const fs::path parent = root.parent_path();
    std::string pattern = (parent / (std::string(kNew) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return refuse("cannot make a folder beside " + root.string());
    const fs::path unpacked = pattern;
    // Whatever happens below, the unpack folder goes.
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(path, e);
        }
    } cleanup{unpacked};

    const UnpackResult u = unpack_archive(archive_fd, unpacked, limits);
    if (!u.ok) return refuse(u.error);
    fs::path tree;
    if (!find_new_tree(unpacked, tree)) return refuse("the archive does not hold one tree with bin/wempo");
    if (!fs::is_directory(fs::symlink_status(root, ec))) return refuse(root.string() + " is gone");
    // The new tree takes the kept name first (an empty folder made for it),
    // then the exchange: at no moment is a tree only in the unpack folder.
    std::string kept_pattern = (parent / (kept_prefix(root) + "XXXXXX")).string();
    if (mkdtemp(kept_pattern.data()) == nullptr)
        return refuse("cannot make a folder beside " + root.string());
    const fs::path kept = kept_pattern;
    auto give_up = [&](std::string why) {
        fs::remove_all(kept, ec);
        return refuse(std::move(why));
    };
    // Unconfirmed until a copy started from it shows its page, and all of it
    // on disk before it can take the tree's place: written-back pages alone
    // could leave an empty program after a power cut.
    if (const auto e = write_marker(tree, kept.filename().string()))
        return give_up("cannot mark the new tree: " + e.message());
    if (const auto e = flush_tree(tree)) return give_up("cannot write the new tree to disk: " + e.message());
    if (rename(tree.c_str(), kept.c_str()) != 0)
        return give_up("cannot move the new tree beside " + root.string());
    if (renameat2(AT_FDCWD, kept.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE) != 0)
        return give_up("cannot swap the new tree into place");
    // The swap itself lives in the parent folder.
    if (const auto e = flush_folder(parent)) {
        renameat2(AT_FDCWD, kept.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE);
        flush_folder(parent);
        return give_up("cannot write the swap to disk: " + e.message());
    }
    InstallResult r;
    r.ok = true;
    r.executable = root / "bin" / kProgram;
    r.kept = kept;
    return r;
}

Restore restore_kept_tree(const fs::path& kept, const fs::path& root, std::string& error) {
    if (renameat2(AT_FDCWD, kept.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE) != 0) {
        const int e = errno;
        std::error_code ec;
        if (e == ENOENT && !fs::exists(fs::symlink_status(kept, ec))) return Restore::AlreadyClaimed;
        error = "cannot swap the old tree back into place";
        return Restore::Failed;
    }
    // The kept name now holds the tree that did not start. It is removed only
    // once the old tree is back on disk: before that, a power cut could leave
    // the new tree in place half removed.
    flush_folder(root.parent_path());
    fs::path done;
    if (claim(kept, root, done)) remove_trees({done});
    return Restore::Restored;
}

bool is_kept_tree_of(const fs::path& root, const fs::path& path) {
    return path.parent_path() == root.parent_path() && matches(path.filename().string(), kept_prefix(root)) &&
           ours(path, true);
}

std::error_code drop_marker(const fs::path& root) {
    if (unlink((root / kUnconfirmedMarker).c_str()) != 0) {
        if (errno == ENOENT) return {};
        return {errno, std::generic_category()};
    }
    return flush_folder(root);
}

std::vector<fs::path> confirm_tree(const fs::path& root) {
    // The claims come first: each is the rename that a rollback would race.
    // The marker goes after them; a power cut in between leaves a marker
    // naming a tree that is gone, which the next start drops.
    std::vector<fs::path> claimed = claim_all(root);
    drop_marker(root);
    // The claims, and the swap before them, on disk before anything is removed.
    if (!claimed.empty()) flush_folder(root.parent_path());
    return claimed;
}

void remove_trees(const std::vector<fs::path>& trees) {
    for (const auto& t : trees) {
        std::error_code ec;
        fs::remove_all(t, ec);
    }
}

void remove_leftovers(const fs::path& root) {
    const std::string done = done_prefix(root);
    std::error_code ec;
    std::vector<fs::path> gone;
    for (const auto& e : fs::directory_iterator(root.parent_path(), ec)) {
        const std::string name = e.path().filename().string();
        const bool folder = matches(name, kNew) || matches(name, done);
        const bool file = matches(name, kDownload, ".tar.gz");
        if ((folder || file) && ours(e.path(), folder)) gone.push_back(e.path());
    }
    // A tree in place without a marker is confirmed: what is kept beside it is
    // a rollback cut short or a removal that did not finish.
    if (!marked(root)) {
        const auto claimed = claim_all(root);
        if (!claimed.empty()) flush_folder(root.parent_path());
        gone.insert(gone.end(), claimed.begin(), claimed.end());
    }
    remove_trees(gone);
}

}  // namespace wempo::updater
#endif
