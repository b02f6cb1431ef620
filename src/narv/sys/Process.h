// Waits that keep the interface alive while an event handler holds.
//
// Win32: the thread's message queue (PeekMessageW) and GetTickCount; the
// waits pass over the queue again and again without sleeping.
// Linux: a nested Qt event loop ended by a timer, the shell's destruction or
// the application quitting, so the wait blocks between events and does not
// spin. Waits nest: one started by a handler inside another returns at its
// own time, and the outer one then runs on until its own time has passed.
#pragma once

// The top-level window a wait watches, ShellHandle: the wait ends early once
// it is gone (Win32: an HWND; Linux: a QWidget).
#include "narv/sys/Platform.h"

#include <cstdint>

namespace narv::sys {

// Dispatches every pending message; true when the queue is empty, false
// after a quit message was taken and dispatched.
// Linux: processes the pending events once; false when the application is
// quitting.
bool pumpMessages();

// Dispatches messages until the milliseconds have passed (true) or a quit
// message was dispatched (false).
bool pumpFor(std::uint32_t milliseconds);

// Dispatches messages until the milliseconds have passed (true). Ends early
// with false when the shell is null, has been destroyed, or a quit message
// was dispatched (Linux: the application quits, or had been asked to before
// the wait). 0 milliseconds returns true at once, dispatching nothing. The
// shell must be null or alive when the wait starts.
bool sleepPumping(ShellHandle shell, std::uint32_t milliseconds);

} // namespace narv::sys
