/*
 * Starts at most one detached thread per process; it waits for a failed save, then retries the
 * failed saves with growing waits until a round succeeds.
 */
#include "core/save_retries.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "core/data_files.h"
#include "core/reconnect_backoff.h"

namespace wempo {

bool start_save_retries() {
    static std::atomic<bool> started{false};
    if (started.exchange(true)) return true;
    try {
        std::thread([] {
            ReconnectBackoff waits(kLongestSaveRetryWait);
            for (;;) {
                wait_until_a_save_failed();
                waits.succeeded();
                do {
                    std::this_thread::sleep_for(waits.failed());
                } while (!retry_failed_saves());
            }
        }).detach();
        return true;
    } catch (const std::system_error&) {
        // Clearing the flag lets a later call try to start the thread again.
        started = false;
        return false;
    }
}

}  // namespace wempo
