/*
 * Returns the current wait, then doubles the next one, capped at longest_.
 */
#include "core/reconnect_backoff.h"

#include <algorithm>

namespace wempo {

std::chrono::seconds ReconnectBackoff::failed() {
    const std::chrono::seconds wait = next_;
    next_ = std::min(next_ * 2, longest_);
    return wait;
}

}  // namespace wempo
