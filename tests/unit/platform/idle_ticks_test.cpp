/*
 * Checks idle_seconds_from_ticks on 32-bit millisecond ticks: the difference is taken modulo 2^32,
 * then cut to whole seconds. For now 999 and last kTop-1000, the difference is 999 + 1001 = 2000
 * ms, giving 2.
 */
#include "platform/idle_ticks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

namespace wempo::platform {
namespace {

TEST(IdleTicks, WholeSecondsModuloTwoToThe32) {
    constexpr std::uint32_t kTop = 0xFFFFFFFFu;
    const std::tuple<std::uint32_t, std::uint32_t, std::uint64_t> cases[] = {
        {5000, 5000, 0},
        {5999, 5000, 0},
        {6000, 5000, 1},
        {305000, 5000, 300},
        {299999 + 5000, 5000, 299},
        // Across the wrap after about 49.7 days.
        {999, kTop - 1000, 2},
        {0, kTop, 0},
        {4000, kTop - 5999, 10},
        // The longest measurable idle time.
        {kTop, 0, kTop / 1000},
        {kTop - 1, kTop, kTop / 1000},
    };
    for (const auto& [now, last, seconds] : cases)
        EXPECT_EQ(idle_seconds_from_ticks(now, last), seconds) << now << " - " << last;
}

}  // namespace
}  // namespace wempo::platform
