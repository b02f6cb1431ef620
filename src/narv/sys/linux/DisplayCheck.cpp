/*
 * Decides on construction whether Qt could show a window. It lists the platforms Qt would try and,
 * for each, tries the display that platform would use. The first platform that works ends the
 * check with nothing recorded; an X connection made for it stays in x_ until the destructor. When
 * none works, each distinct reason is joined into missing_.
 */
#include "narv/sys/linux/DisplayCheck.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace narv::sys {

namespace {

// An unset variable reads as empty, so unset and empty are treated alike.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Where the Wayland client library connects; empty when it would need
// XDG_RUNTIME_DIR and that is not set.
std::string waylandSocket(const std::string& display) {
    // Example: with WAYLAND_DISPLAY unset and XDG_RUNTIME_DIR=/run/user/5, this gives
    // /run/user/5/wayland-0.
    const std::string name = display.empty() ? "wayland-0" : display;
    if (name.front() == '/') {
        return name;
    }
    const std::string runtime = variable("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string() : runtime + "/" + name;
}

bool waylandAnswers(const std::string& path) {
    sockaddr_un address{};
    // sun_path needs room for the terminating zero, which the zeroed address supplies, so a path
    // that fills it is refused.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    // Only whether a compositor accepts the connection is checked; nothing is sent.
    const bool answered = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return answered;
}

// The platforms Qt tries, in its order, as Qt 6.4 chooses them.
std::vector<std::string> platformsTried() {
    std::vector<std::string> names;
    const std::string named = variable("QT_QPA_PLATFORM");
    if (named.empty()) {
        if (std::getenv("WAYLAND_DISPLAY") != nullptr || variable("XDG_SESSION_TYPE") == "wayland") {
            names.emplace_back("wayland");
        }
        names.emplace_back("xcb");
        return names;
    }
    // "name:arguments;name;...", names matched in any case.
    std::size_t start = 0;
    while (start < named.size()) {
        // Example: "Wayland:x=1;;xcb" yields "wayland" then "xcb". Each entry ends at ';' and its
        // name at the first ':' before that; the empty entry is skipped.
        const std::size_t end = std::min(named.find(';', start), named.size());
        std::string name = named.substr(start, std::min(named.find(':', start), end) - start);
        if (end > start) {
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            names.push_back(std::move(name));
        }
        start = end + 1;
    }
    return names;
}

} // namespace

DisplayCheck::DisplayCheck(const std::vector<std::string>& installed) {
    const std::vector<std::string> names = platformsTried();
    std::vector<std::string> reasons;
    const auto add = [&reasons](const std::string& reason) {
        if (std::find(reasons.begin(), reasons.end(), reason) == reasons.end()) {
            reasons.push_back(reason);
        }
    };
    for (const std::string& name : names) {
        // A missing plugin is a reason of its own, and the next platform is tried.
        if (std::find(installed.begin(), installed.end(), name) == installed.end()) {
            add("Qt has no \"" + name + "\" platform plugin");
        } else if (name == "xcb") {
            const std::string x = variable("DISPLAY");
            if (!x.empty()) {
                // As Qt's X platform connects: the setup must succeed, not
                // just the socket.
                x_ = xcb_connect(x.c_str(), nullptr);
                // xcb_connect returns a connection in an error state rather than null, and that
                // connection must still be disconnected.
                if (xcb_connection_has_error(x_) == 0) {
                    return;
                }
                xcb_disconnect(x_);
                x_ = nullptr;
            }
            add(x.empty() ? "DISPLAY is not set" : "the X display \"" + x + "\" cannot be opened");
        } else if (name.starts_with("wayland")) {
            const std::string wayland = variable("WAYLAND_DISPLAY");
            // A socket handed over by the parent is taken as it is.
            if (!variable("WAYLAND_SOCKET").empty() || waylandAnswers(waylandSocket(wayland))) {
                return;
            }
            add(wayland.empty() ? "no Wayland display answers"
                                : "the Wayland display \"" + wayland + "\" does not answer");
        } else {
            // Nothing to look for (offscreen, vnc...): Qt's own start says.
            return;
        }
    }
    // Every name either returns or adds a reason, so reasons is empty only when there were no
    // names; this keeps front() below valid.
    if (names.empty()) {
        add("QT_QPA_PLATFORM names no platform");
    }
    // Example: no DISPLAY and no answering compositor give "no Wayland display answers and DISPLAY
    // is not set".
    std::string why = reasons.front();
    for (std::size_t i = 1; i < reasons.size(); ++i) {
        why += " and " + reasons[i];
    }
    missing_ = why;
}

DisplayCheck::~DisplayCheck() {
    if (x_ != nullptr) {
        xcb_disconnect(x_);
    }
}

} // namespace narv::sys
