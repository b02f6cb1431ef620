// Linux reserves a thread's stack as address space only: a stack as large
// as the engine binding asks for its longest text costs nothing untouched.
#include "narv/sys/LargeStack.h"

#include <gtest/gtest.h>
#include <sched.h>

namespace {

TEST(LinuxStackThreadTest, SixtyFourGigabytesOfStackAreReservedNotTaken) {
    int calls = 0;
    EXPECT_TRUE(narv::sys::runWithStack((std::size_t{64} << 30) + (std::size_t{8} << 20), [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
}

cpu_set_t processorsHere() {
    cpu_set_t set;
    CPU_ZERO(&set);
    EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    return set;
}

TEST(LinuxStayOnProcessorTest, TheThreadMayRunOnOneProcessorThenOnAllAgain) {
    const cpu_set_t before = processorsHere();
    {
        const narv::sys::StayOnProcessor here;
        const cpu_set_t during = processorsHere();
        EXPECT_EQ(CPU_COUNT(&during), 1);
        EXPECT_TRUE(CPU_ISSET(here.processor(), &during));
    }
    const cpu_set_t after = processorsHere();
    EXPECT_TRUE(CPU_EQUAL(&before, &after));
}

TEST(LinuxStayOnProcessorTest, AThreadStartedMeanwhileMayRunOnAllOfThem) {
    const cpu_set_t before = processorsHere();
    cpu_set_t ofTheThread;
    CPU_ZERO(&ofTheThread);
    {
        const narv::sys::StayOnProcessor here;
        ASSERT_TRUE(narv::sys::runWithStack(std::size_t{1} << 20, [&] { ofTheThread = processorsHere(); }));
    }
    EXPECT_TRUE(CPU_EQUAL(&before, &ofTheThread));
}

} // namespace
