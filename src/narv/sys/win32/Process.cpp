/*
 * Waits that keep the calling thread's window messages flowing. Each wait repeatedly takes every
 * pending message off the queue and dispatches it until a span of milliseconds on a tick clock has
 * passed, and stops early, returning false, when a quit message comes through. The public waits
 * use GetTickCount as the clock; the win32 variants take the clock as a parameter, and one of them
 * also reports the quit message's exit code.
 */
#include "narv/sys/Process.h"

#include "narv/sys/win32/QuitCode.h"
#include "narv/sys/win32/TickCounter.h"

#include <windows.h>

namespace narv::sys {

namespace {

std::uint32_t systemTicks() {
    return GetTickCount();
}

// Unsigned 32-bit subtraction stays right when the counter wraps around.
bool timeUp(const win32::TickCounter& ticks, std::uint32_t start, std::uint32_t milliseconds) {
    // Example: a start of 0xFFFFFF00 and a current count of 0x00000100 give 0x200, so 512 ms have
    // passed even though the current count is smaller than the start.
    return static_cast<std::uint32_t>(ticks() - start) >= milliseconds;
}

// pumpMessages, with the exit code of the quit message that ended it.
bool dispatchPending(int& quitCode) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        // The quit message has already been translated and dispatched when the loop stops; any
        // messages behind it stay queued.
        if (message.message == WM_QUIT) {
            quitCode = static_cast<int>(message.wParam);
            return false;
        }
    }
    return true;
}

bool pumpUntil(std::uint32_t milliseconds, const win32::TickCounter& ticks, int& quitCode) {
    const std::uint32_t start = ticks();
    // The loop polls without blocking, checking the clock between rounds of dispatch. A zero span
    // returns true at once without dispatching anything.
    while (!timeUp(ticks, start, milliseconds)) {
        if (!dispatchPending(quitCode)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool pumpMessages() {
    int quitCode = 0;
    return dispatchPending(quitCode);
}

bool win32::pumpFor(std::uint32_t milliseconds, const TickCounter& ticks) {
    int quitCode = 0;
    return pumpUntil(milliseconds, ticks, quitCode);
}

bool win32::pumpFor(std::uint32_t milliseconds, int& quitCode) {
    return pumpUntil(milliseconds, systemTicks, quitCode);
}

bool win32::sleepPumping(ShellHandle shell, std::uint32_t milliseconds, const TickCounter& ticks) {
    const std::uint32_t start = ticks();
    for (;;) {
        // The time is checked before the shell window, so a zero wait returns true even when the
        // shell is null or already destroyed.
        if (timeUp(ticks, start, milliseconds)) {
            return true;
        }
        if (shell == nullptr || !IsWindow(shell)) {
            return false;
        }
        if (!pumpMessages()) {
            return false;
        }
    }
}

bool pumpFor(std::uint32_t milliseconds) {
    return win32::pumpFor(milliseconds, systemTicks);
}

bool sleepPumping(ShellHandle shell, std::uint32_t milliseconds) {
    return win32::sleepPumping(shell, milliseconds, systemTicks);
}

} // namespace narv::sys
