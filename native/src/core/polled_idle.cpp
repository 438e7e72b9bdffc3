/*
 * Keeps one polled idle reading and a question counter. asking() numbers each question, and
 * answered or failed take effect only for the current number while a question is open. appeared
 * and gone bump the counter, so any reply still on its way is ignored.
 */
#include "core/polled_idle.h"

#include <algorithm>
#include <limits>

namespace wempo {

namespace {

// The limit is clamped before multiplying, so the conversion to milliseconds cannot wrap.
std::uint64_t limit_ms(std::uint64_t limit_seconds) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max() / 1000;
    return std::min(limit_seconds, kMax) * 1000;
}

std::uint64_t millis_between(MonoTime from, MonoTime to) {
    // A clock reading earlier than the answer counts as no time passed.
    return to > from ? static_cast<std::uint64_t>(std::chrono::duration_cast<Millis>(to - from).count()) : 0;
}

}  // namespace

void PolledIdle::appeared() {
    present_ = true;
    failed_ = false;
    known_ = false;
    asking_ = false;
    ++ask_;  // an answer on its way from before counts no more
}

void PolledIdle::gone() {
    present_ = false;
    known_ = false;
    asking_ = false;
    ++ask_;
}

bool PolledIdle::ask_due(std::uint64_t limit_seconds, MonoTime now) const {
    if (!present_ || failed_ || asking_) return false;
    if (!known_) return true;
    const std::uint64_t limit = limit_ms(limit_seconds);
    if (idle_ms_ >= limit) return true;
    // For example, with a 300 s limit and a last answer of 120000 ms, the service is asked again
    // once 180000 ms have passed.
    return millis_between(at_, now) >= limit - idle_ms_;
}

std::uint64_t PolledIdle::asking() {
    asking_ = true;
    return ++ask_;
}

void PolledIdle::answered(std::uint64_t ask, std::uint64_t idle_ms, MonoTime at) {
    if (ask != ask_ || !asking_) return;
    asking_ = false;
    known_ = true;
    idle_ms_ = idle_ms;
    at_ = at;
}

bool PolledIdle::failed(std::uint64_t ask) {
    if (ask != ask_ || !asking_) return false;
    asking_ = false;
    known_ = false;
    failed_ = true;
    return true;
}

std::uint64_t PolledIdle::idle_seconds(std::uint64_t limit_seconds, MonoTime now) const {
    if (!known_) return 0;
    const std::uint64_t limit = limit_ms(limit_seconds);
    const std::uint64_t since = millis_between(at_, now);
    const std::uint64_t most = idle_ms_ > std::numeric_limits<std::uint64_t>::max() - since
                                   ? std::numeric_limits<std::uint64_t>::max()
                                   : idle_ms_ + since;
    // Only an answer tells that the limit was reached.
    if (idle_ms_ < limit && most >= limit) return (limit - 1) / 1000;
    return most / 1000;
}

}  // namespace wempo
