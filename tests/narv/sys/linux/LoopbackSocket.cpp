#include "support/LoopbackSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace support::sockets {

namespace {

int fd(Handle socket) {
    return static_cast<int>(socket);
}

} // namespace

Handle listenOnLoopback() {
    // Close-on-exec keeps the listener out of any program this process later starts with exec.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // sin_port stays 0 from the value-initialisation, so bind picks a free port that port()
    // reports afterwards.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::listen(listener, 8) != 0) {
        // A socket that was made but then failed to bind or listen is closed before throwing, so
        // it does not stay open.
        if (listener >= 0) {
            ::close(listener);
        }
        throw std::runtime_error("no loopback socket to listen on");
    }
    return listener;
}

void close(Handle socket) {
    ::close(fd(socket));
}

std::uint16_t port(Handle socket) {
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    getsockname(fd(socket), reinterpret_cast<sockaddr*>(&address), &size);
    return ntohs(address.sin_port);
}

bool readable(Handle socket, std::chrono::milliseconds wait) {
    pollfd entry{fd(socket), POLLIN, 0};
    // poll gives 1 only when the single entry is ready; a timeout gives 0 and an error gives -1,
    // and both read as not readable.
    return poll(&entry, 1, static_cast<int>(wait.count())) == 1;
}

Handle accept(Handle listener) {
    const int accepted = accept4(fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is reported as none rather than as a negative descriptor.
    return accepted < 0 ? none : accepted;
}

long receive(Handle socket, char* buffer, std::size_t size) {
    // The result is what recv returns: bytes read, 0 once the peer has closed, or -1 on error.
    return recv(fd(socket), buffer, size, 0);
}

long send(Handle socket, const char* bytes, std::size_t size) {
    // No SIGPIPE when the client has already gone.
    return ::send(fd(socket), bytes, size, MSG_NOSIGNAL);
}

} // namespace support::sockets
