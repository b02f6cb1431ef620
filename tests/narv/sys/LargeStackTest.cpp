#include "narv/sys/LargeStack.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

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
    EXPECT_TRUE(
        narv::sys::runWithStack(levels * 1200 + (std::size_t{8} << 20), [&] { reached = descend(levels); }));
    EXPECT_EQ(reached, levels);
}

TEST(StackThreadTest, JoinWaitsForTheWorkAndTheStackHoldsItsDepth) {
    constexpr std::size_t levels = 64 * 1024;
    std::size_t reached = 0;
    narv::sys::StackThread thread(levels * 1200 + (std::size_t{8} << 20), [&] { reached = descend(levels); });
    ASSERT_TRUE(thread.started());
    thread.join();
    EXPECT_EQ(reached, levels);
    thread.join(); // a second join does nothing
}

// A thread let go runs its work to the end on what it shares; later threads
// start as before (on Linux they give the ended one's stack back).
TEST(StackThreadTest, AThreadLetGoRunsOnByItself) {
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto finished = std::make_shared<std::atomic<bool>>(false);
    {
        narv::sys::StackThread thread(std::size_t{1} << 20, [release, finished] {
            while (!release->load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            finished->store(true);
        });
        ASSERT_TRUE(thread.started());
    }
    EXPECT_FALSE(finished->load());
    release->store(true);
    for (int waited = 0; !finished->load() && waited < 30'000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(finished->load());
    int calls = 0;
    EXPECT_TRUE(narv::sys::runWithStack(std::size_t{1} << 20, [&] { ++calls; }));
    EXPECT_EQ(calls, 1);
}

} // namespace
