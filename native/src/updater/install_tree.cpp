#include "updater/install_tree.h"

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace wempo::updater {
namespace {

namespace fs = std::filesystem;
constexpr const char* kProgram = "wempo";

InstallResult refuse(std::string error) {
    InstallResult r;
    r.error = "install: " + std::move(error);
    return r;
}

// Runs tar without a shell, so no path can change what the command does.
bool unpack(const fs::path& archive, const fs::path& into, std::string& error) {
    const std::string a = archive.string(), d = into.string();
    std::vector<char*> argv = {const_cast<char*>("tar"),
                               const_cast<char*>("-xzf"),
                               const_cast<char*>(a.c_str()),
                               const_cast<char*>("-C"),
                               const_cast<char*>(d.c_str()),
                               const_cast<char*>("--no-same-owner"),
                               const_cast<char*>("--no-overwrite-dir"),
                               nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "tar", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return (error = "cannot run tar"), false;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return (error = "tar did not finish"), false;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return (error = "the archive does not unpack"), false;
    return true;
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

InstallResult install_archive(const fs::path& archive, const fs::path& root) {
    std::error_code ec;
    const fs::path parent = root.parent_path();
    std::string pattern = (parent / ".wempo-new-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return refuse("cannot make a folder beside " + root.string());
    const fs::path unpacked = pattern;
    // Whatever happens below, the unpacked folder (or, after the swap, the old tree) goes.
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code e;
            fs::remove_all(path, e);
        }
    } cleanup{unpacked};

    std::string error;
    if (!unpack(archive, unpacked, error)) return refuse(error);
    fs::path tree;
    if (!find_new_tree(unpacked, tree)) return refuse("the archive does not hold one tree with bin/wempo");
    if (!fs::is_directory(fs::symlink_status(root, ec))) return refuse(root.string() + " is gone");
    // One exchange: the folder holds the old tree or the new one, never half of either.
    if (renameat2(AT_FDCWD, tree.c_str(), AT_FDCWD, root.c_str(), RENAME_EXCHANGE) != 0)
        return refuse("cannot swap the new tree into place");
    InstallResult r;
    r.ok = true;
    r.executable = root / "bin" / kProgram;
    return r;
}

}  // namespace wempo::updater
#endif
