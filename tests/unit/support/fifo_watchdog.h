#pragma once
// For tests that put a FIFO where a file is read: should the reader wait for
// a writer, this opens and closes the writing end until it goes on, so the
// test fails instead of hanging.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace wempo::testing {

class FifoWatchdog {
public:
    explicit FifoWatchdog(std::vector<std::filesystem::path> fifos)
        : fifos_(std::move(fifos)), thread_([this] { watch(); }) {}
    ~FifoWatchdog() { finish(); }

    // Call when the reading is over; true when the reader had to be let go.
    bool finish() {
        done_ = true;
        if (thread_.joinable()) thread_.join();
        return had_to_let_go_;
    }

private:
    void watch() {
        for (int i = 0; i < 100 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (!done_) {
            had_to_let_go_ = true;
            for (const auto& fifo : fifos_) {
                int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    std::vector<std::filesystem::path> fifos_;
    std::atomic<bool> done_{false};
    std::atomic<bool> had_to_let_go_{false};
    std::thread thread_;
};

}  // namespace wempo::testing
