#include "core/reconnect_backoff.h"

#include <gtest/gtest.h>

#include <vector>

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

}  // namespace
}  // namespace wempo
