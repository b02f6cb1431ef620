// Whether a window can be shown at all: an X display that takes a client,
// or a Wayland compositor that answers on its socket. Qt's X platform ends
// the process when it cannot connect, so a program can ask here first.
#pragma once

#include <optional>
#include <string>

namespace narv::sys {

// Why no window can be shown, naming the displays tried, as in: the X
// display ":99" cannot be opened and no Wayland display answers. Nothing
// when the X display that DISPLAY names takes a client, or a Wayland
// compositor accepts a connection where its clients look for it: the socket
// handed over in WAYLAND_SOCKET, or the one WAYLAND_DISPLAY names
// ("wayland-0" when unset), in XDG_RUNTIME_DIR unless it is a path.
std::optional<std::string> missingDisplay();

} // namespace narv::sys
