#pragma once
// Replacing the install tree Wempo runs from, <parent>/<name>, by the one in a
// verified update archive (a .tar.gz holding one top folder with bin/wempo).
// Beside the tree, and nowhere else, the updater keeps:
//   .wempo-download-XXXXXX.tar.gz   the download
//   .wempo-new-XXXXXX/              the archive being unpacked
//   .wempo-kept-<name>-XXXXXX/      the other tree: the old one after a swap
//   .wempo-done-<name>-XXXXXX/      a kept tree being removed
// The new tree is unpacked, moved to a kept name and exchanged with the tree
// in one rename, so <name> always holds a whole tree and the kept name the
// other. The old tree stays until a copy started from the new one has shown
// its page: that copy claims it by renaming it to a done name; a watcher that
// gives the new copy up instead exchanges the two trees back. Both claims are
// one rename of the kept name, so only one of them can happen. After a crash
// or a power cut the next start removes what is left over, and its page
// claims a kept tree the same way (after a half-done rollback that is the
// new tree, which then goes).
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace wempo::updater {

inline constexpr std::chrono::minutes kUnpackTimeLimit{5};

struct InstallTarget {
    bool ok = false;
    std::filesystem::path root;  // the tree: root/bin/wempo
    std::string error;
};

// The tree the executable runs from, when it is one this program may replace:
// <root>/bin holding only the program, root and its parent writable. A system
// package (/usr/bin among many programs) or a build folder is refused.
InstallTarget find_install_target(const std::filesystem::path& executable);

struct InstallResult {
    bool ok = false;
    std::filesystem::path executable;  // the new tree's program, at the old path
    std::filesystem::path kept;        // the old tree, until it is claimed
    std::string error;
};

// `archive` must already have passed its signature check.
InstallResult install_archive(const std::filesystem::path& archive, const std::filesystem::path& root,
                              std::chrono::steady_clock::duration unpack_limit = kUnpackTimeLimit);

enum class Restore { Restored, AlreadyClaimed, Failed };

// Puts the kept tree back in place of the tree at `root` (one exchange) and
// removes what was at root. AlreadyClaimed: the kept tree is gone, a copy of
// the new version has claimed it.
Restore restore_kept_tree(const std::filesystem::path& kept, const std::filesystem::path& root,
                          std::string& error);

// For a copy that has started from `root` and shown its page: every tree kept
// beside it is claimed (renamed to a done name). Returns the done folders for
// remove_trees, which may take a while.
std::vector<std::filesystem::path> claim_kept_trees(const std::filesystem::path& root);
void remove_trees(const std::vector<std::filesystem::path>& trees);

// At start: the downloads, unpack folders and done folders of this user left
// beside `root` by a copy that ended before it could remove them. Kept trees
// stay for the page to claim.
void remove_leftovers(const std::filesystem::path& root);

}  // namespace wempo::updater
