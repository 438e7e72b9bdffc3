/*
 * Extracts a gzip tar from an open descriptor into an empty folder with libarchive, and refuses
 * the whole archive on any member or cap it does not accept. unpack_archive runs unpack_here on a
 * new thread whose own working folder is the target, so each relative member name lands beneath
 * it. unpack_here filters each header by type, link target and size, charges a Budget for members
 * and bytes, and checks a deadline set before the thread starts. After the join, check_links
 * resolves every link on disk.
 */
#include "updater/unpack.h"

#ifndef _WIN32
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace wempo::updater {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// ARCHIVE_EXTRACT_OWNER is not among these flags, so owners stored in the archive are not
// restored.
constexpr int kFlags = ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                       ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS;

// Deleters for unique_ptr, so every early return frees the libarchive handles.
struct ReadCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteCloser {
    void operator()(archive* a) const { archive_write_free(a); }
};

UnpackResult fail(std::string error) {
    UnpackResult r;
    r.error = std::move(error);
    return r;
}

// archive_error_string can return null, which becomes a fixed text.
std::string text_of(archive* a) {
    const char* s = archive_error_string(a);
    return s ? s : "unknown error";
}

// Whether a relative link target, read from the folder of the link's own
// name, stays inside the top folder (compared by its words, links in between
// are checked once everything is in place).
bool target_stays_inside(std::string_view name, std::string_view target) {
    // Example: name "bin/a" with target "../lib/x" walks to [bin], then [], then [lib, x] and
    // passes. Target "../../x" pops an empty list and fails. Empty words and "." are skipped.
    if (target.empty() || target.front() == '/') return false;
    std::vector<std::string_view> at;
    auto walk = [&at](std::string_view path, bool last_is_name) {
        std::vector<std::string_view> words;
        while (!path.empty()) {
            const std::size_t slash = path.find('/');
            words.push_back(path.substr(0, slash));
            if (slash == std::string_view::npos) break;
            path.remove_prefix(slash + 1);
        }
        if (last_is_name && !words.empty()) words.pop_back();
        for (auto w : words) {
            if (w.empty() || w == ".") continue;
            if (w == "..") {
                if (at.empty()) return false;
                at.pop_back();
            } else {
                at.push_back(w);
            }
        }
        return true;
    };
    // Both walks share at, so the target is resolved from the folder of the link's name, which is
    // why that name's last word is dropped.
    return walk(name, true) && walk(target, false);
}

// Every symbolic link, now that all are in place, resolves inside `root`:
// a chain of links that each look harmless cannot lead out either.
std::string check_links(const fs::path& root) {
    std::error_code ec;
    // The canonical top is compared with canonical link targets, so both sides have their links
    // resolved.
    const fs::path top = fs::canonical(root, ec);
    if (ec) return "cannot read the unpacked folder";
    // The iterator does not descend through links to folders, so each link is met once as an entry
    // and checked here.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_symlink(ec)) continue;
        // weakly_canonical follows links through the parts that exist, so a chain is resolved to
        // its end.
        const fs::path resolved = fs::weakly_canonical(it->path(), ec);
        if (ec) return "cannot follow the link " + it->path().lexically_relative(root).string();
        const auto rel = resolved.lexically_relative(top);
        // rel is empty when no relative path exists, and starts with ".." when the target lies
        // outside top. A link resolving to top itself gives "." and passes.
        if (rel.empty() || *rel.begin() == "..")
            return "the link " + it->path().lexically_relative(root).string() + " leads out of the tree";
    }
    if (ec) return "cannot read the unpacked folder";
    return {};
}

constexpr std::uint64_t kMiB = 1024 * 1024;

std::string size_text(std::uint64_t bytes) {
    // For example, 2048 MiB gives "2048 MiB", while 1000 gives "1000 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    return std::to_string(bytes) + " bytes";
}

std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // Saturates at the largest value instead of wrapping, so a huge size can never come back below
    // a cap.
    return b > most - a ? most : a + b;
}

// What the members may add up to, counted as they are written.
class Budget {
public:
    Budget(const UnpackLimits& limits, std::uint64_t archive_bytes) : limits_(limits) {
        const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
        // The ratio cap is archive size times ratio, so a 10 MiB archive with ratio 20 may unpack
        // to 200 MiB. The product saturates instead of overflowing.
        by_ratio_ =
            limits.ratio != 0 && archive_bytes > most / limits.ratio ? most : archive_bytes * limits.ratio;
    }
    // Each returns empty while within the caps, else why not.
    std::string add_entry() {
        // Counted before the check, so with a cap of 10000 the 10001st header fails.
        if (++entries_ > limits_.entries)
            return "the archive holds more than " + std::to_string(limits_.entries) + " members";
        return {};
    }
    std::string add_bytes(std::uint64_t n) {
        written_ = plus(written_, n);
        return check(written_);
    }
    // A member that says how large it is, before any of it is written.
    std::string would_add(std::uint64_t n) const { return check(plus(written_, n)); }

private:
    // The byte cap is checked first, so when both caps are passed the message names that cap.
    std::string check(std::uint64_t total) const {
        if (total > limits_.bytes) return "the archive unpacks to more than " + size_text(limits_.bytes);
        if (total > by_ratio_)
            return "the archive unpacks to more than " + std::to_string(limits_.ratio) +
                   " times its own size";
        return {};
    }

    UnpackLimits limits_;
    std::uint64_t by_ratio_ = 0;
    std::uint64_t entries_ = 0;
    std::uint64_t written_ = 0;
};

// Runs on a thread whose working folder is `into`, so every member's name
// stays relative and the secure flags apply to it as it stands.
UnpackResult unpack_here(int archive_fd, const UnpackLimits& limits, Clock::time_point deadline) {
    std::unique_ptr<archive, ReadCloser> in(archive_read_new());
    std::unique_ptr<archive, WriteCloser> out(archive_write_disk_new());
    if (!in || !out) return fail("libarchive did not start");
    // Only a gzip-compressed tar, inflated in the library itself: a warning
    // here means it would run an outside program.
    if (archive_read_support_filter_gzip(in.get()) != ARCHIVE_OK ||
        archive_read_support_format_tar(in.get()) != ARCHIVE_OK)
        return fail("libarchive cannot inflate gzip by itself");
    archive_write_disk_set_options(out.get(), kFlags);
    // Read through the descriptor the download was written and checked
    // through, from its start: never the file's name again.
    struct stat st {};
    // The offset is moved back to 0, since the descriptor may be past the data after it was
    // written and checked. A descriptor that is not a regular file is refused.
    if (fstat(archive_fd, &st) != 0 || !S_ISREG(st.st_mode) || lseek(archive_fd, 0, SEEK_SET) != 0)
        return fail("cannot read the downloaded file");
    // The archive's size, read through the same descriptor, sets the ratio cap.
    Budget budget(limits, static_cast<std::uint64_t>(st.st_size));
    if (archive_read_open_fd(in.get(), archive_fd, 64 * 1024) != ARCHIVE_OK)
        return fail("the archive does not unpack: " + text_of(in.get()));
    auto late = [deadline] { return Clock::now() > deadline; };
    for (;;) {
        archive_entry* entry = nullptr;
        const int rc = archive_read_next_header(in.get(), &entry);
        if (rc == ARCHIVE_EOF) break;
        // A warning is accepted; only codes worse than ARCHIVE_WARN refuse the archive.
        if (rc < ARCHIVE_WARN) return fail("the archive does not unpack: " + text_of(in.get()));
        if (late()) return fail("unpacking the archive took too long");
        if (std::string over = budget.add_entry(); !over.empty()) return fail(over);
        const char* raw_name = archive_entry_pathname(entry);
        // A null name becomes empty and is refused just below.
        const std::string name = raw_name ? raw_name : "";
        if (name.empty()) return fail("the archive holds a member without a name");
        // A member with a hard-link target is refused whatever type it reports.
        if (archive_entry_hardlink(entry) != nullptr)
            return fail("the archive holds a hard link (" + name + ")");
        switch (archive_entry_filetype(entry)) {
            case AE_IFREG:
            case AE_IFDIR:
                break;
            case AE_IFLNK: {
                const char* target = archive_entry_symlink(entry);
                if (!target || !target_stays_inside(name, target))
                    return fail("the archive holds a link that leads out of the tree (" + name + ")");
                break;
            }
            default:
                return fail("the archive holds a device, FIFO or socket (" + name + ")");
        }
        // A declared size refuses a too-large member before any of its data is written. The real
        // bytes are still charged below, since the header's size need not match them.
        if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0) {
            if (std::string over = budget.would_add(static_cast<std::uint64_t>(archive_entry_size(entry)));
                !over.empty())
                return fail(over);
        }
        if (archive_write_header(out.get(), entry) != ARCHIVE_OK)
            return fail("the archive's member " + name + " is refused: " + text_of(out.get()));
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int r = archive_read_data_block(in.get(), &block, &size, &offset);
            if (r == ARCHIVE_EOF) break;
            if (r < ARCHIVE_WARN) return fail("the archive does not unpack: " + text_of(in.get()));
            // Bytes are charged before they are written, so data past a cap never reaches disk.
            if (std::string over = budget.add_bytes(size); !over.empty()) return fail(over);
            if (archive_write_data_block(out.get(), block, size, offset) < ARCHIVE_OK)
                return fail("cannot write " + name + ": " + text_of(out.get()));
            if (late()) return fail("unpacking the archive took too long");
        }
        if (archive_write_finish_entry(out.get()) != ARCHIVE_OK)
            return fail("cannot write " + name + ": " + text_of(out.get()));
    }
    // Closing the writer can still fail, because libarchive applies what it defers to the end
    // here.
    if (archive_write_close(out.get()) != ARCHIVE_OK)
        return fail("cannot finish the unpack: " + text_of(out.get()));
    UnpackResult ok;
    ok.ok = true;
    return ok;
}

}  // namespace

UnpackResult unpack_archive(int archive_fd, const fs::path& into, const UnpackLimits& limits) {
    // The deadline is taken before the thread starts, so starting it counts against the time
    // limit.
    const Clock::time_point deadline = Clock::now() + limits.time;
    // Stays the answer only if the thread never assigns result.
    UnpackResult result = fail("the unpacking thread did not run");
    try {
        // Capturing by reference holds because join() returns before result, into or limits go out
        // of scope.
        std::thread([&] {
            // A working folder of this thread's own: changing it leaves the
            // rest of the program where it was.
            if (unshare(CLONE_FS) != 0) {
                result = fail("cannot give the unpack a folder of its own");
                return;
            }
            // O_DIRECTORY refuses a target that is not a folder, and fchdir enters the very folder
            // that was opened.
            const int dir = open(into.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0 || fchdir(dir) != 0) {
                if (dir >= 0) close(dir);
                result = fail("cannot enter " + into.string());
                return;
            }
            // The working folder stays in place after its descriptor is closed.
            close(dir);
            result = unpack_here(archive_fd, limits, deadline);
        }).join();
    } catch (const std::system_error&) {
        return fail("cannot start the unpacking thread");
    }
    if (!result.ok) return result;
    // Links are checked only once every member is on disk, so a chain through members unpacked
    // later is caught too.
    if (std::string bad = check_links(into); !bad.empty()) return fail(bad);
    return result;
}

}  // namespace wempo::updater
#endif
