// The window-system platforms this program's Qt has a plugin for, found as
// Qt finds them when the application object is made.
#pragma once

#include <string>
#include <vector>

namespace narv::sys::linux {

// The names the installed platform plugins answer to ("xcb", "offscreen"...),
// in lower case as Qt matches them: read from the plugins' metadata, without
// loading any, in the folder QT_QPA_PLATFORM_PLUGIN_PATH names and in
// platforms/ of each of Qt's library paths and of the program's folder.
std::vector<std::string> qtPlatformPlugins();

} // namespace narv::sys::linux
