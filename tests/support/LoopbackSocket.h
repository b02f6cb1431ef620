// A TCP socket on 127.0.0.1 for test servers. The calls into the platform's
// sockets are in one file per lane, under tests/narv/sys/<platform>/.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace support {

namespace sockets {

using Handle = std::intptr_t;
constexpr Handle none = -1;

// A socket listening on 127.0.0.1 at a port the system picks. Raises
// std::runtime_error when there is none.
Handle listenOnLoopback();
void close(Handle socket);
std::uint16_t port(Handle socket);
// Whether bytes or a connection can be taken within wait.
bool readable(Handle socket, std::chrono::milliseconds wait);
// none on failure.
Handle accept(Handle listener);
// The count of bytes received or sent; 0 or less when the connection is over.
long receive(Handle socket, char* buffer, std::size_t size);
long send(Handle socket, const char* bytes, std::size_t size);

} // namespace sockets

class LoopbackSocket {
public:
    static LoopbackSocket listen() { return LoopbackSocket(sockets::listenOnLoopback()); }

    LoopbackSocket() = default;
    LoopbackSocket(LoopbackSocket&& other) noexcept : handle_(other.handle_) {
        other.handle_ = sockets::none;
    }
    LoopbackSocket& operator=(LoopbackSocket&& other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~LoopbackSocket() {
        if (handle_ != sockets::none) {
            sockets::close(handle_);
        }
    }

    explicit operator bool() const { return handle_ != sockets::none; }

    // The port a listening socket is bound to.
    std::uint16_t port() const { return sockets::port(handle_); }

    // The next connection, or a closed socket when none comes within wait.
    LoopbackSocket accept(std::chrono::milliseconds wait) {
        return sockets::readable(handle_, wait) ? LoopbackSocket(sockets::accept(handle_)) : LoopbackSocket();
    }

    // The bytes that come within wait (empty when none); peerClosed tells
    // that the other side has closed.
    std::string receive(std::chrono::milliseconds wait, bool& peerClosed) {
        peerClosed = false;
        if (!sockets::readable(handle_, wait)) {
            return {};
        }
        char buffer[4096];
        const long got = sockets::receive(handle_, buffer, sizeof(buffer));
        peerClosed = got <= 0;
        return peerClosed ? std::string() : std::string(buffer, static_cast<std::size_t>(got));
    }

    // Sends the bytes as far as the other side takes them.
    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const long sent = sockets::send(handle_, bytes.data(), bytes.size());
            if (sent <= 0) {
                return;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
    }

private:
    explicit LoopbackSocket(sockets::Handle handle) : handle_(handle) {}

    sockets::Handle handle_ = sockets::none;
};

} // namespace support
