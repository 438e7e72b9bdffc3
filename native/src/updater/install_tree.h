#pragma once
// Replacing the install tree Wempo runs from, <parent>/<name>, by the one in a
// verified update archive (a .tar.gz holding one top folder with bin/wempo).
// Beside the tree, and nowhere else, the updater keeps:
//   .wempo-new-XXXXXX/              the archive being unpacked
//   .wempo-kept-<name>-XXXXXX/      the other tree: the old one after a swap
//   .wempo-done-<name>-XXXXXX/      a kept tree being removed
// (and older copies left .wempo-download-XXXXXX.tar.gz there).
// The new tree is unpacked and written to disk, moved to a kept name and
// exchanged with the tree in one rename, so <name> always holds a whole tree
// and the kept name the other, also after a power cut. A tree swapped in
// carries the marker .wempo-unconfirmed (naming the kept tree) until a copy
// started from it has shown its page: that copy claims the kept tree by
// renaming it to a done name, then drops the marker; a watcher that gives the
// new copy up instead exchanges the two trees back. Both claims are one rename
// of the kept name, so only one of them can happen. Any start of a marked
// tree is watched (start_watch.h). After a crash or a power cut the next
// start removes what is left over: kept trees too, once the tree in place is
// confirmed (unmarked).
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "updater/unpack.h"

namespace wempo::updater {

inline constexpr const char* kUnconfirmedMarker = ".wempo-unconfirmed";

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

// Unpacks the archive read from `archive_fd` (which must already have passed
// its signature check) and swaps it in, marked unconfirmed. On success
// everything of it is on disk, the swap included; on failure the tree is as
// it was.
InstallResult install_archive(int archive_fd, const std::filesystem::path& root,
                              const UnpackLimits& limits = {});

enum class Restore { Restored, AlreadyClaimed, Failed };

// Puts the kept tree back in place of the tree at `root` (one exchange) and
// removes what was at root once the exchange is on disk. AlreadyClaimed: the
// kept tree is gone, a copy of the new version has claimed it.
Restore restore_kept_tree(const std::filesystem::path& kept, const std::filesystem::path& root,
                          std::string& error);

// Whether `path` is a tree this user kept beside `root` (by its exact name).
bool is_kept_tree_of(const std::filesystem::path& root, const std::filesystem::path& path);

// Drops root's marker, the drop on disk; empty when it worked or there was none.
std::error_code drop_marker(const std::filesystem::path& root);

// For a copy that has started from `root` and shown its page: every tree kept
// beside it is claimed (renamed to a done name) and root's marker dropped,
// and both are on disk before this returns. Returns the done folders for
// remove_trees, which may take a while.
std::vector<std::filesystem::path> confirm_tree(const std::filesystem::path& root);
void remove_trees(const std::vector<std::filesystem::path>& trees);

// At start: the unpack folders and done folders (and older downloads) of this
// user left beside `root` by a copy that ended before it could remove them,
// and, when root is confirmed, the trees kept beside it. While root is
// marked, its kept tree stays for a rollback.
void remove_leftovers(const std::filesystem::path& root);

}  // namespace wempo::updater
