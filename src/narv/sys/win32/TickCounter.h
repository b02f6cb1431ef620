// The waits of narv/sys/Process.h with their millisecond clock as a
// parameter, so that tests can drive it (GetTickCount wraps after 49.7 days).
#pragma once

#include "narv/sys/Process.h"

#include <cstdint>
#include <functional>

namespace narv::sys::win32 {

using TickCounter = std::function<std::uint32_t()>;

bool pumpFor(std::uint32_t milliseconds, const TickCounter& ticks);
bool sleepPumping(ShellHandle shell, std::uint32_t milliseconds, const TickCounter& ticks);

} // namespace narv::sys::win32
