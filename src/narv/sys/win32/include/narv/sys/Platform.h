// What the shared headers of narv/sys name differently on Windows.
#pragma once

struct HWND__;

namespace narv::sys {

inline constexpr char separator = '\\';

// The top-level window a wait watches.
using ShellHandle = HWND__*;

} // namespace narv::sys
