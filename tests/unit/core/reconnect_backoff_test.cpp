/*
 * Checks that ReconnectBackoff's waits double from 1 to a cap, 60 by default, and start over at 1
 * after succeeded.
 */
#include "core/reconnect_backoff.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/save_retries.h"

namespace wempo {
namespace {

TEST(ReconnectBackoff, DoublesUpToAMinuteAndStartsOverAfterASuccess) {
    ReconnectBackoff backoff;
    std::vector<long> waits;
    for (int i = 0; i < 9; ++i) waits.push_back(backoff.failed().count());
    EXPECT_EQ(waits, (std::vector<long>{1, 2, 4, 8, 16, 32, 60, 60, 60}));

    backoff.succeeded();
    EXPECT_EQ(backoff.failed().count(), 1);
    EXPECT_EQ(backoff.failed().count(), 2);
}

TEST(ReconnectBackoff, StopsAtTheLongestWaitGiven) {
    // Given kLongestSaveRetryWait, the waits stop at 10: 8 is followed by 10, not 16.
    ReconnectBackoff backoff(kLongestSaveRetryWait);
    std::vector<long> waits;
    for (int i = 0; i < 6; ++i) waits.push_back(backoff.failed().count());
    EXPECT_EQ(waits, (std::vector<long>{1, 2, 4, 8, 10, 10}));
}

}  // namespace
}  // namespace wempo
