// The status report of every page and the waits that keep the main window
// answering: the report's hold, and the program's wait for the engine.
#pragma once

#include <cstdint>
#include <string>

namespace vorn::text::markdown {
class EngineJob;
}

namespace markdown::window {

// Information (isInfo): clears the current page's error line, shows the
// text on its message line, logs it at Info and waits the milliseconds.
// Error: shows the text on the error line, logs it at Error and waits twice
// as long. Returns isInfo. The text reaches the log word for word.
bool report(const std::string& text, bool isInfo, std::uint32_t milliseconds);

// Waits while events keep flowing; ends early when the hidden top shell is
// gone or the application quits. Once the program is ending it does not
// wait; the main window closing during the wait quits the application, so
// that this wait and every other loop under it end at once.
void waitPumping(std::uint32_t milliseconds);

// Whether the program is ending: its main window has closed (by "&Exit",
// say, during a report's wait). The program's ending question for the
// engine (vorn::text::markdown::setEngineWait); it changes nothing.
bool programEnding();

// The program's wait for the engine (vorn::text::markdown::setEngineWait):
// blocks for a moment, then keeps events flowing until the engine's work has
// ended, so that the window repaints and the tray menu answers meanwhile.
// Gives the work up (false) once the program is ending, and then quits the
// application, so that every wait of the handlers still running ends at
// once and the program ends promptly; gives it up too when the hidden top
// shell is gone or the application quits.
bool waitForEngine(vorn::text::markdown::EngineJob& job);

} // namespace markdown::window
