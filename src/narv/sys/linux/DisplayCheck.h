// Whether Qt can show a window at all. Qt tries its platforms in turn and,
// when none starts, ends the process before any exit step of the program's
// own, so a program asks here first. Only the platforms that this Qt would
// try and has a plugin for count: a Wayland socket is no display to a Qt
// without a Wayland plugin, which tries X instead.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace narv::sys {

class DisplayCheck {
public:
    // Tries, in Qt's order, the platforms that QT_QPA_PLATFORM names
    // (separated by ';'), or else those Qt 6.4 picks itself: "wayland" when
    // WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland", then "xcb".
    // A platform that is not among installed (the plugins' names, see
    // qtPlatformPlugins) is passed over, as Qt passes it over. The X
    // platform needs the X display that DISPLAY names to take a client; a
    // Wayland one needs a compositor where its clients look for it (the
    // socket handed over in WAYLAND_SOCKET, or the one WAYLAND_DISPLAY
    // names, "wayland-0" when unset, in XDG_RUNTIME_DIR unless it is a
    // path). Any other platform (offscreen, say) is left to Qt.
    explicit DisplayCheck(const std::vector<std::string>& installed);
    // Closes the connection to the X display.
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    // Why no window can be shown, naming what was tried in Qt's order, as
    // in: Qt has no "wayland" platform plugin and the X display ":99"
    // cannot be opened. Nothing when one can.
    const std::optional<std::string>& missing() const noexcept { return missing_; }

private:
    // Kept while the object lives: a server such as Xvfb resets when its
    // last client leaves, refusing clients meanwhile, so the toolkit must
    // connect before this connection goes.
    xcb_connection_t* x_ = nullptr;
    std::optional<std::string> missing_;
};

} // namespace narv::sys
