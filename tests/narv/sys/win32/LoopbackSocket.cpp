/*
 * Windows side of the test sockets, where each Handle is a Winsock SOCKET cast across.
 * listenOnLoopback binds to the loopback address with port 0 from the zeroed address, so the
 * system picks a free port; port() reads it back through getsockname. receive and send pass
 * straight through to recv and send and return their counts.
 */
#include "support/LoopbackSocket.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <winsock2.h>

namespace support::sockets {

namespace {

SOCKET native(Handle socket) {
    return static_cast<SOCKET>(socket);
}

// Winsock is started once for the test program and left running.
bool winsockStarted() {
    // The static local is initialized once, on first use. If WSAStartup failed, every later
    // listenOnLoopback throws.
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Winsock takes int lengths, so larger sizes are clamped to INT_MAX. The returned count tells the
// caller how much was actually taken.
int chunk(std::size_t size) {
    return static_cast<int>(std::min<std::size_t>(size, INT_MAX));
}

} // namespace

Handle listenOnLoopback() {
    const SOCKET listener = winsockStarted() ? ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : INVALID_SOCKET;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener == INVALID_SOCKET ||
        bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 8) != 0) {
        if (listener != INVALID_SOCKET) {
            closesocket(listener);
        }
        throw std::runtime_error("no loopback socket to listen on");
    }
    return static_cast<Handle>(listener);
}

void close(Handle socket) {
    closesocket(native(socket));
}

std::uint16_t port(Handle socket) {
    sockaddr_in address{};
    int size = sizeof(address);
    getsockname(native(socket), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

bool readable(Handle socket, std::chrono::milliseconds wait) {
    WSAPOLLFD entry{native(socket), POLLRDNORM, 0};
    // True only when the single entry reports an event. A timeout (0) and an error (SOCKET_ERROR)
    // both give false.
    return WSAPoll(&entry, 1, static_cast<INT>(wait.count())) == 1;
}

Handle accept(Handle listener) {
    const SOCKET accepted = ::accept(native(listener), nullptr, nullptr);
    return accepted == INVALID_SOCKET ? none : static_cast<Handle>(accepted);
}

long receive(Handle socket, char* buffer, std::size_t size) {
    return recv(native(socket), buffer, chunk(size), 0);
}

long send(Handle socket, const char* bytes, std::size_t size) {
    return ::send(native(socket), bytes, chunk(size), 0);
}

} // namespace support::sockets
