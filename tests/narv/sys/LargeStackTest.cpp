#include "narv/sys/LargeStack.h"

#include <gtest/gtest.h>

namespace {

// Recursion whose frames cannot be folded away: each keeps a buffer alive.
std::size_t descend(std::size_t levels) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(levels);
    return levels == 0 ? frame[0] : descend(levels - 1) + 1 + (frame[0] & 0);
}

TEST(LargeStackTest, WorkRunsToItsEndBeforeTheCallReturns) {
    int calls = 0;
    EXPECT_TRUE(narv::sys::runWithStack(std::size_t{1} << 20, [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
}

TEST(LargeStackTest, RecursionFarDeeperThanADefaultStackFits) {
    // About 64 MB of frames: several times a default thread stack.
    constexpr std::size_t levels = 64 * 1024;
    std::size_t reached = 0;
    EXPECT_TRUE(narv::sys::runWithStack(levels * 1200 + (std::size_t{8} << 20), [&] { reached = descend(levels); }));
    EXPECT_EQ(reached, levels);
}

} // namespace
