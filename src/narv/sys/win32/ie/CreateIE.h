// A configured Internet Explorer instance as a bare IWebBrowser2, from a
// list of named options.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct IWebBrowser2;

namespace narv::sys::win32::ie {

// One option: the name of a browser property ("Top", "Left", "Width" and
// "Height" take an integer; "Silent", "MenuBar", "ToolBar", "Visible",
// "Resizable", "StatusBar", "AddressBar" and "FullScreen" a truth value) or
// "Navigate" with an address.
struct IEOption {
    std::string name;
    std::variant<std::int32_t, bool, std::string> value;
};

// Takes browser, or starts a new instance when it is null, gives the window
// its set-up (resizable, address bar, tool bar, no menu bar, status bar,
// visible) and applies the options in order. A name that is not one of the
// thirteen (case counts) ends the list there; so does a value of the wrong
// kind for its name. Raises nothing: returns the browser as far as it got,
// null when no instance could be had. A browser passed in comes back with
// no reference added; a new one belongs to the caller.
IWebBrowser2* createIE(IWebBrowser2* browser, const std::vector<IEOption>& options);

} // namespace narv::sys::win32::ie
