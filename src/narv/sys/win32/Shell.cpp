#include "narv/sys/Shell.h"

#include "narv/sys/win32/Browser.h"
#include "narv/sys/win32/CommandLine.h"
#include "narv/sys/win32/ShellExecute.h"

#include <windows.h>

namespace narv::sys {

std::intptr_t shellOpen(const std::string& file) {
    return win32::shellExecute(nullptr, "open", file, "", "", SW_SHOWMAXIMIZED);
}

std::intptr_t win32::launchBrowser(const std::string& browser, const std::string& address) {
    // Quoted, the address stays one argument: blanks cannot split it and a
    // leading "-" cannot make it a switch of the browser.
    const std::string parameters = address.empty() ? std::string() : quoteArgument(address);
    return win32::shellExecute(nullptr, "open", browser.empty() ? "IEXPLORE" : browser, parameters, "",
                               SW_SHOWMAXIMIZED);
}

std::intptr_t openInBrowser(const std::string& address) {
    return win32::launchBrowser(win32::findBrowser(), address);
}

} // namespace narv::sys
