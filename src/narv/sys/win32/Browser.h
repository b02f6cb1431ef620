// The parts of finding and starting a browser, apart so that tests can point
// them at places of their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace narv::sys::win32 {

class RegistryKey;

// A browser program: Internet Explorer at its usual place on drive C: or
// D:, else the program named by HKEY_CLASSES_ROOT\HTTP\shell\open\command
// when that value is just a path (quoted or not) that exists; else empty.
// Raises RegistryException when access to that key is denied.
// (Linux opens addresses with xdg-open and needs no lookup.)
std::string findBrowser();

// The first of the fixed paths that exists as a file or folder; else the
// default value of the command key below the root, when that value with its
// surrounding double quotes removed exists; else empty.
std::string findBrowserAmong(const std::vector<std::string>& fixedPaths, const RegistryKey& root,
                             const std::string& commandKey);

// Starts the browser (or, when empty, whatever the shell finds as
// "IEXPLORE") with the address as its one argument, maximised; the result
// of ShellExecuteW.
std::intptr_t launchBrowser(const std::string& browser, const std::string& address);

} // namespace narv::sys::win32
