/*
 * push adds chunks under the mutex and a detached thread writes them outside it, counting queued
 * bytes so that full() and on_room can hold back the reader. The thread holds its own share of
 * State, so it runs on after the writer object is gone. Once close() sets closing, the thread
 * finishes the queue or drops it and runs `after` once.
 */
#include "updater/download_writer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "core/write_file_durably.h"

namespace wempo::updater {

struct DownloadWriter::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> queue;
    // Bytes pushed and not yet written, the chunk being written included: it is subtracted only
    // after its write.
    std::size_t queued = 0;
    std::size_t high_mark = 0;
    bool was_full = false;
    bool closing = false;
    bool discard = false;
    bool failed = false;
    After after;
    std::function<void()> on_room;
    int fd = -1;
};

namespace {

constexpr const char* kWriteFailed = "cannot write the download (is the disk full?)";

void run(const std::shared_ptr<DownloadWriter::State>& s) {
    std::unique_lock lock(s->mutex);
    for (;;) {
        s->wake.wait(lock, [&] { return !s->queue.empty() || s->closing; });
        // An empty queue can pass the wait only when closing, so this ends the thread after the
        // last chunk, or at once with discard.
        if (s->queue.empty() || s->discard) break;
        std::string chunk = std::move(s->queue.front());
        s->queue.pop_front();
        // After a failure, chunks are still taken off and counted down without being written, so
        // queued falls and on_room still runs.
        const bool failed = s->failed;
        lock.unlock();
        // Written without the lock, so push and full() never wait for the disk.
        const bool ok = failed || !write_all(s->fd, chunk);
        lock.lock();
        if (!ok) s->failed = true;
        s->queued -= chunk.size();
        // With a high mark of 8 MiB, was_full is set once 8 MiB are queued, and on_room runs once
        // the queue falls below 4 MiB.
        if (s->was_full && s->queued < s->high_mark / 2) {
            s->was_full = false;
            if (s->on_room) {
                // Runs without the lock, so on_room may call push or full() without blocking on
                // the mutex.
                lock.unlock();
                s->on_room();
                lock.lock();
            }
        }
    }
    s->queue.clear();
    s->queued = 0;
    // Taken out under the lock and called without it.
    DownloadWriter::After after = std::move(s->after);
    const bool discard = s->discard;
    const bool failed = s->failed;
    lock.unlock();
    // A discarding close reports no error even after a failed write.
    if (after) after(failed && !discard ? kWriteFailed : "");
}

}  // namespace

std::shared_ptr<DownloadWriter> DownloadWriter::start(int fd, std::size_t high_mark,
                                                      std::function<void()> on_room, std::string& error) {
    auto state = std::make_shared<State>();
    state->high_mark = high_mark;
    state->on_room = std::move(on_room);
    state->fd = fd;
    try {
        std::thread([state] { run(state); }).detach();
    } catch (const std::system_error&) {
        error = "cannot start the thread that writes the download";
        return nullptr;
    }
    return std::shared_ptr<DownloadWriter>(new DownloadWriter(std::move(state)));
}

// Discards, and after an earlier close() does nothing; `after` is empty here.
DownloadWriter::~DownloadWriter() { close(true, {}); }

void DownloadWriter::push(std::string chunk) {
    if (chunk.empty()) return;
    std::lock_guard lock(state_->mutex);
    // Chunks pushed after close() or a failed write are dropped uncounted.
    if (state_->closing || state_->failed) return;
    state_->queued += chunk.size();
    if (state_->queued >= state_->high_mark) state_->was_full = true;
    state_->queue.push_back(std::move(chunk));
    state_->wake.notify_one();
}

bool DownloadWriter::full() const {
    std::lock_guard lock(state_->mutex);
    return state_->queued >= state_->high_mark;
}

bool DownloadWriter::failed() const {
    std::lock_guard lock(state_->mutex);
    return state_->failed;
}

void DownloadWriter::close(bool discard, After after) {
    std::lock_guard lock(state_->mutex);
    if (state_->closing) return;
    state_->closing = true;
    state_->discard = discard;
    state_->after = std::move(after);
    state_->wake.notify_one();
}

}  // namespace wempo::updater
