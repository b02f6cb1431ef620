// The one form of a failed file operation: "<path> :: <system message>".
#pragma once

#include <source_location>
#include <string>

namespace narv::sys {

// Raises narv::core::IOException for the platform's error code (errno on
// Linux, a Win32 error code on Windows), naming the caller's place.
[[noreturn]] void throwFileError(const std::string& path, long code,
                                 std::source_location where = std::source_location::current());

} // namespace narv::sys
