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

// How much room a frame has left below it, at the given depth of 1 KB frames.
std::size_t roomAtDepth(std::size_t levels) {
    volatile char frame[1024];
    frame[0] = 0;
    const std::size_t room = levels == 0 ? narv::sys::stackRoomLeft() : roomAtDepth(levels - 1);
    return room + (frame[0] & 0);
}

TEST(StackRoomTest, AThreadHasAtMostItsStackAndMostOfItIsLeftAtItsStart) {
    constexpr std::size_t stackBytes = std::size_t{8} << 20;
    std::size_t room = 0;
    ASSERT_TRUE(narv::sys::runWithStack(stackBytes, [&] { room = roomAtDepth(0); }));
    EXPECT_LE(room, stackBytes);
    EXPECT_GE(room, stackBytes / 2);
}

TEST(StackRoomTest, DeeperFramesHaveLessRoomByAtLeastWhatTheyTake) {
    std::size_t top = 0;
    std::size_t deep = 0;
    ASSERT_TRUE(narv::sys::runWithStack(std::size_t{8} << 20, [&] {
        top = roomAtDepth(0);
        deep = roomAtDepth(1000);
    }));
    ASSERT_GT(top, 0u);
    EXPECT_LE(deep + 1000 * 1024, top);
}

TEST(StackRoomTest, TheMainThreadsStackIsKnownToo) {
    EXPECT_GT(roomAtDepth(0), roomAtDepth(100));
}

TEST(StayOnProcessorTest, TheThreadStaysOnItsProcessorWhileItLives) {
    const narv::sys::StayOnProcessor here;
    ASSERT_GE(here.processor(), 0);
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_EQ(narv::sys::currentProcessor(), here.processor()) << "after " << i << " sleeps";
    }
}

TEST(StackThreadTest, RunOnMovesTheThreadToTheProcessorAndBackToAny) {
    auto stop = std::make_shared<std::atomic<bool>>(false);
    auto seen = std::make_shared<std::atomic<int>>(-1);
    auto samples = std::make_shared<std::atomic<int>>(0);
    narv::sys::StackThread thread(std::size_t{1} << 20, [stop, seen, samples] {
        while (!stop->load()) {
            seen->store(narv::sys::currentProcessor());
            ++*samples;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    ASSERT_TRUE(thread.started());
    const int processor = narv::sys::currentProcessor();
    ASSERT_TRUE(thread.runOn(processor));
    // Once it has run a few rounds on it, it stays there.
    for (int waited = 0; samples->load() < 5 && waited < 10'000; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const int from = samples->load();
    for (int waited = 0; samples->load() < from + 50 && waited < 10'000; ++waited) {
        ASSERT_TRUE(seen->load() == processor || samples->load() == from) << "after " << waited << " ms";
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(thread.runOn(-1));
    EXPECT_FALSE(thread.runOn(1 << 20)) << "no such processor";
    stop->store(true);
    thread.join();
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
