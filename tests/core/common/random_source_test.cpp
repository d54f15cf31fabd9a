/*
 * Pins RandomSource to a fixed sequence: State starts at 0, five draws below 1000 give set values
 * and states, and every draw stays under its limit.
 */
#include "common/random_source.h"

#include <gtest/gtest.h>

namespace kmx {
namespace {

TEST(RandomSource, StartsAtZeroAndFollowsTheLinearCongruentialStep) {
    RandomSource random;
    EXPECT_EQ(random.State, 0u);
    // state 1, 134775814, 3698175007, 870078620, 1172187917
    const std::uint32_t draws[] = {0, 31, 861, 202, 272};
    for (auto expected : draws) EXPECT_EQ(random.Below(1000), expected);
    EXPECT_EQ(random.State, 1172187917u);
}

TEST(RandomSource, DrawsStayBelowTheLimit) {
    RandomSource random;
    for (int i = 0; i < 10000; ++i) EXPECT_LT(random.Below(7), 7u);
    // With a limit of 1, 0 is the only value a draw can give.
    EXPECT_EQ(random.Below(1), 0u);
}

}  // namespace
}  // namespace kmx
