// What the shared headers of narv/sys name differently on Linux.
#pragma once

class QWidget;

namespace narv::sys {

inline constexpr char separator = '/';

// The top-level window a wait watches.
using ShellHandle = QWidget*;

} // namespace narv::sys
