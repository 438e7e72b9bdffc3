/*
 * Tracks the one question out to the inhibit service with a counter. Each question takes the next
 * ask_ number, and only an answer or failure carrying the latest number counts. gone() also moves
 * the counter on, so replies to questions asked before it are dropped. told() sets the answer
 * directly while the service is there.
 */
#include "core/inhibit_answer.h"

namespace wempo {

std::uint64_t InhibitAnswer::appeared() {
    present_ = true;
    failed_ = false;
    answer_.reset();
    asking_ = true;
    return ++ask_;
}

void InhibitAnswer::gone() {
    present_ = false;
    asking_ = false;
    answer_.reset();
    ++ask_;
}

std::optional<std::uint64_t> InhibitAnswer::changed() {
    // No second question goes out while one is out, and none after a failure until appeared().
    if (!present_ || failed_ || asking_) return std::nullopt;
    asking_ = true;
    return ++ask_;
}

void InhibitAnswer::answered(std::uint64_t ask, bool inhibited) {
    if (ask != ask_ || !asking_) return;
    asking_ = false;
    answer_ = inhibited;
}

bool InhibitAnswer::failed(std::uint64_t ask) {
    if (ask != ask_ || !asking_) return false;
    asking_ = false;
    failed_ = true;
    answer_.reset();
    return true;
}

void InhibitAnswer::told(bool inhibited) {
    if (!present_) return;
    answer_ = inhibited;
}

}  // namespace wempo
