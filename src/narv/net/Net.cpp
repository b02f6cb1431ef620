#include "narv/net/Net.h"

#include "narv/sys/HttpStatus.h"

#include <chrono>

namespace narv::net {

namespace {

// A public server that answers its root path with 200 over plain HTTP.
constexpr const char* probedHost = "example.com";
constexpr std::uint16_t probedPort = 80;

} // namespace

bool isOnline(std::uint32_t timeoutSeconds) noexcept {
    return isOnline(probedHost, probedPort, timeoutSeconds);
}

bool isOnline(const std::string& host, std::uint16_t port, std::uint32_t timeoutSeconds) noexcept {
    // The HTTP clients read a zero time-out as "wait forever".
    if (timeoutSeconds == 0) {
        return false;
    }
    return sys::httpStatus(host, port, std::chrono::seconds(timeoutSeconds)) == 200;
}

} // namespace narv::net
