// The process from start to exit: the module starts, the main function
// with the user interface, the shortcuts written whatever happens, and the
// module ends in reverse order.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace prefs {
class PreferenceManager;
}

namespace markdown {

// The whole process: catches the system's requests to end (EndSignals),
// starts the settings, registry and COM modules (an
// exception there is printed to standard output and gives 1 without any
// module end), runs pelloraMain, prints an exception that escapes it
// (giving 1), then ends the COM module and the settings module, which saves
// the settings file (a failed save gives 1 as well).
int runProcess(int argc, char** argv);

// Runs the interface, then writes the shortcuts however it ended; 0. An
// exception of either step leaves it; when both raise, the shortcuts' one.
int pelloraMain(const std::vector<std::string>& args);

// Runs body, then last however body ended, as a finally part does. An
// exception of body leaves after last has run, unless last raises too: then
// last's exception leaves in its place.
void tryFinally(const std::function<void()>& body, const std::function<void()>& last);

// With more than two arguments (the program path counted) nothing happens.
// Otherwise builds the interface: the application, the hidden top shell,
// the page tree, the main window with the settings store, the tray icon;
// opens the window and returns once it is closed. The system's request to
// end the program (SIGTERM, SIGHUP, SIGINT) closes it as "&Exit" does.
void run(const std::vector<std::string>& args);

// The four page nodes, "Markdown", "Study", "About", "Products", in order.
void addPageNodes(prefs::PreferenceManager& manager);

} // namespace markdown
