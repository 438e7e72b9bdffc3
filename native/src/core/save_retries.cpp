#include "core/save_retries.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

#include "core/data_files.h"

namespace wempo {

std::chrono::seconds SaveRetryWaits::next() {
    const std::chrono::seconds wait = next_;
    next_ = std::min(next_ * 2, kLongest);
    return wait;
}

bool start_save_retries() {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return true;
    try {
        std::thread([] {
            SaveRetryWaits waits;
            for (;;) {
                wait_until_a_save_failed();
                waits.reset();
                do {
                    std::this_thread::sleep_for(waits.next());
                } while (!retry_failed_saves());
            }
        }).detach();
        return true;
    } catch (const std::system_error&) {
        started = false;
        return false;
    }
}

}  // namespace wempo
