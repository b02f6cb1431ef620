/*
 * Tests the event-pumping waits sleepPumping, pumpFor and pumpMessages under a Qt application.
 * Timers set on a shell widget or on qApp fire during a wait, and each test checks how long the
 * wait ran and what it returned. A wait gives true when it ran its whole time. It gives false when
 * its shell is null or destroyed, or when the application was asked to quit. A zero wait returns
 * at once without dispatching. Waits started from a handler inside another wait each keep their
 * own end.
 */
#include "narv/sys/Process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using narv::sys::pumpFor;
using narv::sys::pumpMessages;
using narv::sys::sleepPumping;

namespace {

// Bounds are generous on purpose: they tell an early end from a full wait,
// not how fast anything is.
constexpr qint64 longWait = 60000;
// An aborted wait of longWait must end before this, half of the full wait.
constexpr qint64 earlyEnd = 30000;

class WaitTest : public ::testing::Test {
protected:
    // Runs the body inside the application's own event loop, as a handler
    // would, so that quitting the application reaches the waits.
    template <typename Body> void insideApplicationLoop(Body body) {
        // Posting at delay 0 runs the body only once exec has started the loop; exit then ends
        // exec after the body returns.
        QTimer::singleShot(0, qApp, [&] {
            body();
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
    }

    // The waits watch this widget; resetting it ends them early with false.
    std::unique_ptr<QWidget> shell = std::make_unique<QWidget>();
};

} // namespace

TEST_F(WaitTest, ZeroMillisecondsReturnsAtOnceWithoutDispatching) {
    bool dispatched = false;
    // The timer is due at once, but a zero-length wait must leave it pending; only the explicit
    // processEvents below may run it.
    QTimer::singleShot(0, shell.get(), [&] { dispatched = true; });
    EXPECT_TRUE(sleepPumping(shell.get(), 0));
    EXPECT_TRUE(sleepPumping(nullptr, 0));
    EXPECT_TRUE(pumpFor(0));
    EXPECT_FALSE(dispatched);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dispatched);
}

TEST_F(WaitTest, ANullShellEndsTheWaitAtOnceWithoutDispatching) {
    bool dispatched = false;
    QTimer::singleShot(0, shell.get(), [&] { dispatched = true; });
    EXPECT_FALSE(sleepPumping(nullptr, static_cast<std::uint32_t>(longWait)));
    EXPECT_FALSE(dispatched);
    // Dispatching the pending timer here keeps it from firing later against a destroyed shell.
    QCoreApplication::processEvents();
}

TEST_F(WaitTest, AWaitRunsItsWholeTimeWhileEventsKeepFlowing) {
    int dispatched = 0;
    // Both timers, at 20 and 60 ms, fall inside the 300 ms wait, so both must dispatch while it
    // keeps running.
    QTimer::singleShot(20, shell.get(), [&] { ++dispatched; });
    QTimer::singleShot(60, shell.get(), [&] { ++dispatched; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(sleepPumping(shell.get(), 300));
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_EQ(dispatched, 2);

    clock.restart();
    EXPECT_TRUE(pumpFor(150));
    EXPECT_GE(clock.elapsed(), 150);
}

TEST_F(WaitTest, TheShellsDestructionEndsTheWaitEarlyWithFalse) {
    // The timer belongs to qApp rather than to shell, so destroying the shell does not also cancel
    // it.
    QTimer::singleShot(50, qApp, [&] { shell.reset(); });
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(sleepPumping(shell.get(), static_cast<std::uint32_t>(longWait)));
    EXPECT_LT(clock.elapsed(), earlyEnd);
    EXPECT_EQ(shell, nullptr);
}

TEST_F(WaitTest, AnotherWidgetsDestructionDoesNotEndTheWait) {
    auto other = std::make_unique<QWidget>();
    // Only the shell passed to the wait ends it; another widget going away must leave the 150 ms
    // wait to run out.
    QTimer::singleShot(20, qApp, [&] { other.reset(); });
    EXPECT_TRUE(sleepPumping(shell.get(), 150));
    EXPECT_EQ(other, nullptr);
}

// One row of a nested wait: how long the outer wait lasts, when the inner wait starts inside it,
// and how long that inner wait lasts, all in milliseconds. name becomes the test's name.
struct Nesting {
    const char* name;
    qint64 outerMs;
    qint64 innerStartMs;
    qint64 innerMs;
};

class NestedWaitTest : public WaitTest, public ::testing::WithParamInterface<Nesting> {};

TEST_P(NestedWaitTest, EachWaitReturnsAtItsOwnTime) {
    const Nesting& row = GetParam();
    QElapsedTimer clock;
    qint64 innerEnd = -1;
    bool innerResult = false;
    // The timer fires while the outer wait pumps, so the inner wait runs as a handler nested
    // within it.
    QTimer::singleShot(static_cast<int>(row.innerStartMs), shell.get(), [&] {
        QElapsedTimer inner;
        inner.start();
        innerResult = sleepPumping(shell.get(), static_cast<std::uint32_t>(row.innerMs));
        EXPECT_GE(inner.elapsed(), row.innerMs);
        innerEnd = clock.elapsed();
    });
    clock.start();
    EXPECT_TRUE(sleepPumping(shell.get(), static_cast<std::uint32_t>(row.outerMs)));
    const qint64 outerEnd = clock.elapsed();

    EXPECT_TRUE(innerResult);
    ASSERT_GE(innerEnd, 0) << "the inner wait ran inside the outer one";
    EXPECT_GE(innerEnd, row.innerStartMs + row.innerMs);
    // The outer wait runs to its own end, and at the earliest when the
    // nested handler has ended.
    EXPECT_GE(outerEnd, row.outerMs);
    // For the second row, the inner wait starts at 50 and lasts 400, so the outer wait of 150 may
    // not return before about 450.
    EXPECT_GE(outerEnd, innerEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NestedWaitTest,
    ::testing::Values(Nesting{"AnInnerWaitEndingFirstLeavesTheOuterRunning", 500, 50, 100},
                      Nesting{"AnInnerWaitOutlastingTheOuterHoldsItUntilItEnds", 150, 50, 400}),
    [](const ::testing::TestParamInfo<Nesting>& row) { return std::string(row.param.name); });

TEST_F(WaitTest, QuittingTheApplicationEndsNestedWaitsWithFalse) {
    bool outer = true;
    bool inner = true;
    qint64 elapsed = 0;
    insideApplicationLoop([&] {
        QTimer::singleShot(20, shell.get(), [&] {
            // Quit is requested 50 ms into the inner wait, from a timer on qApp, while both waits
            // are still pumping.
            QTimer::singleShot(50, qApp, [] { QCoreApplication::quit(); });
            inner = sleepPumping(shell.get(), static_cast<std::uint32_t>(longWait));
        });
        QElapsedTimer clock;
        clock.start();
        outer = sleepPumping(shell.get(), static_cast<std::uint32_t>(longWait));
        elapsed = clock.elapsed();
    });
    EXPECT_FALSE(inner);
    EXPECT_FALSE(outer);
    EXPECT_LT(elapsed, earlyEnd);
}

TEST_F(WaitTest, AWaitStartedAfterQuitWasRequestedReturnsFalseAtOnce) {
    bool slept = true;
    bool pumped = true;
    bool pumpedMessages = true;
    insideApplicationLoop([&] {
        // Quit is asked for before any wait begins, so each of the three must report it without
        // waiting.
        QCoreApplication::quit();
        slept = sleepPumping(shell.get(), static_cast<std::uint32_t>(longWait));
        pumped = pumpFor(static_cast<std::uint32_t>(longWait));
        pumpedMessages = pumpMessages();
    });
    EXPECT_FALSE(slept);
    EXPECT_FALSE(pumped);
    EXPECT_FALSE(pumpedMessages);
}

TEST_F(WaitTest, PumpMessagesDispatchesWhatIsPendingAndReturns) {
    int dispatched = 0;
    QTimer::singleShot(0, shell.get(), [&] { ++dispatched; });
    QTimer::singleShot(0, shell.get(), [&] { ++dispatched; });
    EXPECT_TRUE(pumpMessages());
    EXPECT_EQ(dispatched, 2);
}

TEST_F(WaitTest, PumpMessagesReportsAQuitDispatchedByAHandler) {
    bool pumped = true;
    insideApplicationLoop([&] {
        // The quit is dispatched by a handler that pumpMessages itself runs, and it must still
        // surface as false.
        QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
        pumped = pumpMessages();
    });
    EXPECT_FALSE(pumped);
}
