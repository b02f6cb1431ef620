// The program's places on disk.
//
// Win32: the shell's special folders and the module file name.
// Linux: the XDG data folder and /proc/self/exe.
#pragma once

#include <string>

namespace narv::sys {

// The platform's path separator: '\' on Windows, '/' elsewhere.
#ifdef _WIN32
inline constexpr char separator = '\\';
#else
inline constexpr char separator = '/';
#endif

// The per-user application-data folder, created when missing, without a
// trailing separator. Raises narv::core::Exception ("getSpecialPath :: ...")
// when the platform gives none.
// Linux: $XDG_DATA_HOME, else ~/.local/share.
std::string appDataFolder();

// The system folder, without a trailing separator. Same failure as above.
std::string systemFolder();

// The full path of the running program file.
std::string programFile();

// The folder of programFile() with its trailing separator, every separator
// written as the platform's own.
std::string programFolder();

#ifdef _WIN32
// A browser program: Internet Explorer at its usual place on drive C: or
// D:, else the program named by HKEY_CLASSES_ROOT\HTTP\shell\open\command
// when that value is just a path (quoted or not) that exists; else empty.
// Raises RegistryException when access to that key is denied.
// (Linux opens addresses with xdg-open and needs no lookup.)
std::string findBrowser();

// The named value of the key "Shell Folders" below HKEY_LOCAL_MACHINE
// SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer, expanded; empty
// when the key or the value is missing.
std::string shellFolder(const std::string& valueName);
#endif

} // namespace narv::sys
