#pragma once
// Writes a download to its file on a thread of its own. A write may wait for
// the disk for a long time (while the system flushes other writes, a single
// write of a few megabytes was seen to take over a second), and the window
// must not wait with it. The queue is bounded by the caller: once `full`, it
// stops reading from the network until `on_room` says there is room again.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace wempo::updater {

class DownloadWriter {
public:
    struct State;
    using After = std::function<void(const std::string& error)>;

    // Writes to the open descriptor `fd`, which stays the caller's: it is
    // never closed here. `on_room` runs on the writer's thread each time the
    // queue drops below half of `high_mark` after it had reached it. None,
    // with `error` set, when the thread cannot be had.
    static std::shared_ptr<DownloadWriter> start(int fd, std::size_t high_mark, std::function<void()> on_room,
                                                 std::string& error);
    ~DownloadWriter();
    DownloadWriter(const DownloadWriter&) = delete;
    DownloadWriter& operator=(const DownloadWriter&) = delete;

    void push(std::string chunk);
    // Queued bytes have reached the high mark.
    bool full() const;
    // A write has failed; nothing more is written.
    bool failed() const;
    // Writes what is queued, or with `discard` drops it, and then runs
    // `after` on the writer's thread: with an empty error when every byte
    // pushed is in the file. Only the first call counts.
    void close(bool discard, After after);

private:
    explicit DownloadWriter(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace wempo::updater
