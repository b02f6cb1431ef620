// Sizes of the tests on documents of many megabytes. Under the sanitizers the
// engine's output buffer, grown 100 bytes at a time, is copied at every step,
// which makes such documents take many minutes: the sanitizer lane runs these
// tests on a part of their size (the same code paths, in seconds).
#pragma once

#include <cstddef>

namespace support {

#ifdef PELLORA_SANITIZED
inline constexpr bool sanitized = true;
#else
inline constexpr bool sanitized = false;
#endif

// n, or n / divisor in the sanitizer lane.
constexpr std::size_t largeSize(std::size_t n, std::size_t divisor) {
    return sanitized ? n / divisor : n;
}

} // namespace support
