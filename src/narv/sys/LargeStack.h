// Running a piece of work on a stack of a chosen size, for recursive code
// whose depth follows its input (the caller's own stack would overflow).
#pragma once

#include <cstddef>
#include <functional>

namespace narv::sys {

// Runs work on a new thread with a stack of at least stackBytes and waits
// for it to finish. Returns false, without running work, when no such thread
// can be started. work must not throw.
bool runWithStack(std::size_t stackBytes, const std::function<void()>& work) noexcept;

} // namespace narv::sys
