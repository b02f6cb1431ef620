#include "narv/sys/linux/DisplayCheck.h"

#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace narv::sys {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Where the Wayland client library connects; empty when it would need
// XDG_RUNTIME_DIR and that is not set.
std::string waylandSocket(const std::string& display) {
    const std::string name = display.empty() ? "wayland-0" : display;
    if (name.front() == '/') {
        return name;
    }
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string() : runtime + "/" + name;
}

bool waylandAnswers(const std::string& path) {
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    const bool answered = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return answered;
}

} // namespace

DisplayCheck::DisplayCheck() {
    const std::string x = variable("DISPLAY");
    if (!x.empty()) {
        // As Qt's X platform connects: the setup must succeed, not just the
        // socket.
        x_ = xcb_connect(x.c_str(), nullptr);
        if (xcb_connection_has_error(x_) == 0) {
            return;
        }
        xcb_disconnect(x_);
        x_ = nullptr;
    }
    const std::string wayland = variable("WAYLAND_DISPLAY");
    // A socket handed over by the parent is taken as it is.
    if (!variable("WAYLAND_SOCKET").empty() || waylandAnswers(waylandSocket(wayland))) {
        return;
    }
    std::string why = x.empty() ? "DISPLAY is not set" : "the X display \"" + x + "\" cannot be opened";
    why += wayland.empty() ? " and no Wayland display answers"
                           : " and the Wayland display \"" + wayland + "\" does not answer";
    missing_ = why;
}

DisplayCheck::~DisplayCheck() {
    if (x_ != nullptr) {
        xcb_disconnect(x_);
    }
}

} // namespace narv::sys
