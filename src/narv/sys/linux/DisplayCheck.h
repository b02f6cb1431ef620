// Whether a window can be shown at all: an X display that takes a client,
// or a Wayland compositor that answers on its socket. Qt's X platform ends
// the process when it cannot connect, so a program can ask here first.
#pragma once

#include <optional>
#include <string>

struct xcb_connection_t;

namespace narv::sys {

class DisplayCheck {
public:
    // Tries the displays the environment names: the X display that DISPLAY
    // names, then a Wayland compositor where its clients look for it (the
    // socket handed over in WAYLAND_SOCKET, or the one WAYLAND_DISPLAY names,
    // "wayland-0" when unset, in XDG_RUNTIME_DIR unless it is a path).
    DisplayCheck();
    // Closes the connection to the X display.
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Why no window can be shown, naming the displays tried, as in: the X
    // display ":99" cannot be opened and no Wayland display answers.
    // Nothing when one can.
    const std::optional<std::string>& missing() const noexcept { return missing_; }

private:
    // Kept while the object lives: a server such as Xvfb resets when its
    // last client leaves, refusing clients meanwhile, so the toolkit must
    // connect before this connection goes.
    xcb_connection_t* x_ = nullptr;
    std::optional<std::string> missing_;
};

} // namespace narv::sys
