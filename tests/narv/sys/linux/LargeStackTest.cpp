// Linux reserves a thread's stack as address space only: a stack as large
// as the engine binding asks for its longest text costs nothing untouched.
#include "narv/sys/LargeStack.h"

#include <gtest/gtest.h>

namespace {

TEST(LinuxStackThreadTest, SixtyFourGigabytesOfStackAreReservedNotTaken) {
    int calls = 0;
    EXPECT_TRUE(narv::sys::runWithStack((std::size_t{64} << 30) + (std::size_t{8} << 20), [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
}

} // namespace
