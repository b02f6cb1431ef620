// Whether the machine can reach the web: one fixed page fetched from a
// public web server within a time limit.
#pragma once

#include <cstdint>
#include <string>

namespace narv::net {

// True exactly when a GET of "/" on the fixed public server, over plain
// HTTP on port 80, answers with status 200 within timeoutSeconds. Every
// failure (no network, a name that does not resolve, a refused connection,
// a time-out, a malformed answer, any other status) is false; nothing is
// raised, logged or retried. A time-out of 0 is false at once.
bool isOnline(std::uint32_t timeoutSeconds) noexcept;

// The same probe against host:port, so that tests can stand a server of
// their own on the loopback address.
bool isOnline(const std::string& host, std::uint16_t port, std::uint32_t timeoutSeconds) noexcept;

} // namespace narv::net
