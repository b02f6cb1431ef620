// A wait of narv/sys/Process.h for code that takes a quit message off the
// queue and has to post it again: it tells the message's exit code.
#pragma once

#include <cstdint>

namespace narv::sys::win32 {

// As pumpFor(milliseconds); when a quit message ended the wait (false), its
// exit code is put in quitCode, which is otherwise left alone.
bool pumpFor(std::uint32_t milliseconds, int& quitCode);

} // namespace narv::sys::win32
