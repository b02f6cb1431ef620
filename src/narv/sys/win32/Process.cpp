#include "narv/sys/Process.h"

#include "narv/sys/win32/TickCounter.h"

#include <windows.h>

namespace narv::sys {

namespace {

std::uint32_t systemTicks() {
    return GetTickCount();
}

// Unsigned 32-bit subtraction stays right when the counter wraps around.
bool timeUp(const win32::TickCounter& ticks, std::uint32_t start, std::uint32_t milliseconds) {
    return static_cast<std::uint32_t>(ticks() - start) >= milliseconds;
}

} // namespace

bool pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
        if (message.message == WM_QUIT) {
            return false;
        }
    }
    return true;
}

bool win32::pumpFor(std::uint32_t milliseconds, const TickCounter& ticks) {
    const std::uint32_t start = ticks();
    while (!timeUp(ticks, start, milliseconds)) {
        if (!pumpMessages()) {
            return false;
        }
    }
    return true;
}

bool win32::sleepPumping(ShellHandle shell, std::uint32_t milliseconds, const TickCounter& ticks) {
    const std::uint32_t start = ticks();
    for (;;) {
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
