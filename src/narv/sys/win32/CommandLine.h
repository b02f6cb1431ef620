// Building a Windows command line from separate arguments.
#pragma once

#include <string>
#include <string_view>

namespace narv::sys::win32 {

// The argument in double quotes, written so that a program splitting its
// command line the usual way (CommandLineToArgvW, the C runtime) gets it
// back whole: blanks stay inside, embedded quotes and the backslashes before
// them are escaped, and a leading "-" or "/" is no switch.
std::string quoteArgument(std::string_view argument);

} // namespace narv::sys::win32
