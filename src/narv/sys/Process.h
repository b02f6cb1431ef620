// Waits that keep the interface alive while an event handler holds.
//
// Win32: the thread's message queue (PeekMessageW) and GetTickCount.
// Linux: a nested Qt event loop ended by a timer, so the wait does not spin.
#pragma once

#include <cstdint>

#ifdef _WIN32
struct HWND__;
#else
class QWidget;
#endif

namespace narv::sys {

// The top-level window a wait watches: the wait ends early once it is gone.
#ifdef _WIN32
using ShellHandle = HWND__*;
#else
using ShellHandle = QWidget*;
#endif

// Dispatches every pending message; true when the queue is empty, false
// after a quit message was taken and dispatched.
bool pumpMessages();

// Dispatches messages until the milliseconds have passed (true) or a quit
// message was dispatched (false).
bool pumpFor(std::uint32_t milliseconds);

// Dispatches messages until the milliseconds have passed (true). Ends early
// with false when the shell is null, has been destroyed, or a quit message
// was dispatched. 0 milliseconds returns true at once.
bool sleepPumping(ShellHandle shell, std::uint32_t milliseconds);

} // namespace narv::sys
