// Opening documents and web addresses with the programs the desktop
// associates with them.
//
// Win32: ShellExecuteW, and a browser found on disk or in the registry.
// Linux: xdg-open, started directly with the document or address as its one
// argument, never through a shell command line.
#pragma once

#include <cstdint>
#include <string>

namespace narv::sys {

// Results above 32 mean the opening was started. Linux has no codes of its
// own, so it answers with these two.
inline constexpr std::intptr_t openStarted = 42;
inline constexpr std::intptr_t openFailed = 2; // as the shell's "file not found"

// Opens the file with the program associated with it, maximised.
// Linux: a missing file, or no xdg-open, gives openFailed.
std::intptr_t shellOpen(const std::string& file);

// Opens the web address in a browser, maximised. The address reaches the
// browser as one argument whatever it holds, so it cannot become a switch.
// Linux: the address is xdg-open's one argument exactly as given, nothing
// added, decoded or re-encoded; empty text, or text that begins with "-"
// (which xdg-open would read as a switch), gives openFailed and nothing is
// started.
std::intptr_t openInBrowser(const std::string& address);

} // namespace narv::sys
