// The system's message text for a Win32 error code.
#pragma once

#include <string>

namespace narv::sys::win32 {

// FormatMessageW's text for the code, as UTF-8, without the trailing line
// end; "error <code>" when the system has no text for it.
std::string systemMessage(unsigned long code);

// systemMessage of the calling thread's last error code.
std::string lastErrorMessage();

} // namespace narv::sys::win32
