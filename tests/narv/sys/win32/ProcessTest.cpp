/*
 * Tests the message-pumping waits sleepPumping, pumpFor and pumpMessages. Each test owns a
 * message-only window from WindowTest whose procedure counts countedMessage and destroys the
 * window on destroyingMessage or a timer. Tests post messages, then check how many were
 * dispatched, what is still queued and how long the wait ran. Parameter rows cover a quit message,
 * the window's destruction, and a TickCounter injected so that waits across the 32-bit wrap can be
 * checked without real time.
 */
#include "narv/sys/Process.h"

#include "narv/sys/win32/TickCounter.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

constexpr UINT countedMessage = WM_APP;
constexpr UINT destroyingMessage = WM_APP + 1;
constexpr UINT laterMessage = WM_APP + 2;
// Long enough that any wait ending early shows it was cut short by a quit, a null window or the
// window's destruction.
constexpr std::uint32_t longWait = 60000;

// A message-only window stands for the hidden top shell: it counts the
// messages it gets and destroys itself on request or on its timer.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drains first so that messages left by an earlier test, such as laterMessage, do not
        // reach this one.
        drain();
        // The class is registered once per process, and the static ATOM keeps the result for every
        // test.
        static const ATOM windowClass = [] {
            WNDCLASSW description = {};
            description.lpfnWndProc = &WindowTest::procedure;
            description.hInstance = GetModuleHandleW(nullptr);
            description.lpszClassName = L"PelloraWaitTest";
            return RegisterClassW(&description);
        }();
        ASSERT_NE(windowClass, 0);
        counted = 0;
        // The HWND_MESSAGE parent makes the window message-only: it gets posted messages and
        // timers but is never shown.
        window = CreateWindowExW(0, L"PelloraWaitTest", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override {
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
        drain();
    }

    // Empties the thread's queue without dispatching.
    static void drain() {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // Using kind as both the minimum and the maximum looks for that one message kind, and
    // PM_NOREMOVE leaves it queued.
    static bool queued(UINT kind) {
        MSG message;
        return PeekMessageW(&message, nullptr, kind, kind, PM_NOREMOVE) != 0;
    }

    static LRESULT CALLBACK procedure(HWND hwnd, UINT kind, WPARAM wParam, LPARAM lParam) {
        if (kind == countedMessage) {
            ++counted;
            return 0;
        }
        // A timer also destroys the window, so the timer row ends the wait through destruction.
        if (kind == destroyingMessage || kind == WM_TIMER) {
            DestroyWindow(hwnd);
            return 0;
        }
        return DefWindowProcW(hwnd, kind, wParam, lParam);
    }

    // Static because the window procedure is static and has no fixture instance. SetUp resets it
    // to 0.
    static inline int counted = 0;
    HWND window = nullptr;
};

} // namespace

TEST_F(WindowTest, ZeroMillisecondsReturnsTrueAtOnceWithoutDispatching) {
    PostMessageW(window, countedMessage, 0, 0);
    // A zero wait returns true even with a null window, and dispatches nothing.
    EXPECT_TRUE(narv::sys::sleepPumping(window, 0));
    EXPECT_TRUE(narv::sys::sleepPumping(nullptr, 0));
    EXPECT_TRUE(narv::sys::pumpFor(0));
    EXPECT_EQ(counted, 0);
    EXPECT_TRUE(queued(countedMessage));
}

TEST_F(WindowTest, ANullShellReturnsFalseAtOnceWithoutDispatching) {
    PostMessageW(window, countedMessage, 0, 0);
    EXPECT_FALSE(narv::sys::sleepPumping(nullptr, longWait));
    EXPECT_EQ(counted, 0);
    EXPECT_TRUE(queued(countedMessage));
}

TEST_F(WindowTest, AWaitRunsItsTimeWhileMessagesKeepFlowing) {
    PostMessageW(window, countedMessage, 0, 0);
    const DWORD start = GetTickCount();
    EXPECT_TRUE(narv::sys::sleepPumping(window, 150));
    // Unsigned subtraction keeps the elapsed time right even if the tick count wraps.
    EXPECT_GE(GetTickCount() - start, 150u);
    EXPECT_EQ(counted, 1);
}

TEST_F(WindowTest, PumpMessagesDispatchesEverythingPending) {
    PostMessageW(window, countedMessage, 0, 0);
    PostMessageW(window, countedMessage, 0, 0);
    EXPECT_TRUE(narv::sys::pumpMessages());
    EXPECT_EQ(counted, 2);
}

namespace {

struct QuitCase {
    const char* name;
    bool (*wait)(HWND);
};

class QuitTest : public WindowTest, public ::testing::WithParamInterface<QuitCase> {};

} // namespace

TEST_P(QuitTest, AQuitMessageEndsTheWaitAndLeavesTheQueue) {
    PostMessageW(window, countedMessage, 0, 0);
    // WM_QUIT sits between two window messages. The message before it must be dispatched, the quit
    // consumed, and the message after it left queued.
    PostThreadMessageW(GetCurrentThreadId(), WM_QUIT, 0, 0);
    PostMessageW(window, laterMessage, 0, 0);

    EXPECT_FALSE(GetParam().wait(window));
    EXPECT_EQ(counted, 1) << "what came before the quit was dispatched";
    EXPECT_FALSE(queued(WM_QUIT)) << "the main loop never sees the quit";
    EXPECT_TRUE(queued(laterMessage)) << "the wait returned right after the quit";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QuitTest,
    ::testing::Values(QuitCase{"PumpMessages", [](HWND) { return narv::sys::pumpMessages(); }},
                      QuitCase{"PumpFor", [](HWND) { return narv::sys::pumpFor(longWait); }},
                      QuitCase{"SleepPumping",
                               [](HWND shell) { return narv::sys::sleepPumping(shell, longWait); }}),
    [](const ::testing::TestParamInfo<QuitCase>& row) { return std::string(row.param.name); });

namespace {

struct Destruction {
    const char* name;
    void (*arrange)(HWND);
};

class DestructionTest : public WindowTest, public ::testing::WithParamInterface<Destruction> {};

} // namespace

TEST_P(DestructionTest, TheShellsDestructionEndsTheWaitWithFalse) {
    GetParam().arrange(window);
    const DWORD start = GetTickCount();
    EXPECT_FALSE(narv::sys::sleepPumping(window, longWait));
    // Ending well before the long wait shows the destruction, not the time, ended the wait.
    EXPECT_LT(GetTickCount() - start, longWait / 2);
    EXPECT_FALSE(IsWindow(window));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DestructionTest,
    ::testing::Values(Destruction{"ByTheHandlerOfAPostedMessage",
                                  [](HWND shell) { PostMessageW(shell, destroyingMessage, 0, 0); }},
                      Destruction{"ByTheHandlerOfATimer",
                                  [](HWND shell) { SetTimer(shell, 1, 30, nullptr); }}),
    [](const ::testing::TestParamInfo<Destruction>& row) { return std::string(row.param.name); });

namespace {

struct Clock {
    const char* name;
    std::uint32_t start;
    std::uint32_t step;
    std::uint32_t milliseconds;
};

class TickTest : public WindowTest, public ::testing::WithParamInterface<Clock> {
protected:
    // A counter that moves `step` on every reading.
    narv::sys::win32::TickCounter counter() {
        // Each call resets now to the row's start. The lambda captures this, so now keeps
        // advancing and elapsedAtEnd can read it afterwards.
        now = GetParam().start;
        return [this] {
            const std::uint32_t reading = now;
            now += GetParam().step;
            return reading;
        };
    }

    // How far the counter had gone at the reading that ended the wait.
    std::uint32_t elapsedAtEnd() const { return now - GetParam().step - GetParam().start; }

    std::uint32_t now = 0;
};

} // namespace

TEST_P(TickTest, TheWaitEndsWhenItsTimeHasPassedEvenAcrossTheWrap) {
    const Clock& row = GetParam();
    EXPECT_TRUE(narv::sys::win32::sleepPumping(window, row.milliseconds, counter()));
    // The wait must end at the first reading at or past its time. For FarFromTheWrap, readings
    // 5000, 5007, and so on reach 6001, so the elapsed time is 1001, within [1000, 1007). For
    // 0xFFFFFFFF with step 1000, the second reading wraps to 999, and 999 - 0xFFFFFFFF in 32 bits
    // is exactly 1000.
    EXPECT_GE(elapsedAtEnd(), row.milliseconds);
    EXPECT_LT(elapsedAtEnd(), row.milliseconds + row.step);

    // counter() restarts now at the row's start, so pumpFor is measured from the same point.
    EXPECT_TRUE(narv::sys::win32::pumpFor(row.milliseconds, counter()));
    EXPECT_GE(elapsedAtEnd(), row.milliseconds);
    EXPECT_LT(elapsedAtEnd(), row.milliseconds + row.step);
}

INSTANTIATE_TEST_SUITE_P(Rows, TickTest,
                         ::testing::Values(Clock{"FarFromTheWrap", 5000, 7, 1000},
                                           Clock{"WrappingDuringTheWait", 0xFFFFFF00u, 7, 1000},
                                           Clock{"StartingAtTheLargestValue", 0xFFFFFFFFu, 3, 1000},
                                           Clock{"WrappingAfterTheFirstReading", 0xFFFFFFFFu, 1000, 1000}),
                         [](const ::testing::TestParamInfo<Clock>& row) {
                             return std::string(row.param.name);
                         });
