// Where status texts go, how long each holds its handler, and the one way a
// failed action is reported.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace markdown::convert {

// Where status texts go: markdown::window::report, or a stand-in that runs
// without a window. Same arguments and result as that report.
using Reporter = std::function<bool(const std::string& text, bool isInfo, std::uint32_t milliseconds)>;

// Every status report holds its handler this long (twice for an error).
inline constexpr std::uint32_t reportMilliseconds = 1000;

// Runs the action; a failure is reported as an error: the prefix, then the
// exception's message, or "unknown exception" for anything else thrown.
// True when none occurred.
bool runReporting(const std::function<void()>& action, std::string_view prefix, const Reporter& reporter);

} // namespace markdown::convert
