#pragma once
// Replacing the install tree Wempo runs from by the one in a verified update
// archive (a .tar.gz holding one top folder with bin/wempo). The new tree is
// unpacked beside the old one and the two are exchanged in one rename, so the
// folder always holds a whole tree; the old one is removed only afterwards.
#include <filesystem>
#include <string>

namespace wempo::updater {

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
    std::string error;
};

// `archive` must already have passed its signature check.
InstallResult install_archive(const std::filesystem::path& archive, const std::filesystem::path& root);

}  // namespace wempo::updater
