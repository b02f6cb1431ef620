// The status of one plain HTTP request, through the platform's own HTTP
// client.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace narv::sys {

// Sends "GET / HTTP/1.1" to host:port over plain HTTP, directly (no proxy),
// and reads the status line and the headers, never the body. Redirects are
// not followed. Name lookup, connect, send and the whole head share the one
// deadline timeLimit from now, so a slow or trickling server cannot stretch
// the wait. Returns the status code of the final response, or 0 when there
// is none (any failure, including a time-out and a malformed status line);
// a time limit that is not positive gives 0 at once.
int httpStatus(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeLimit) noexcept;

} // namespace narv::sys
