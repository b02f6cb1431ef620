// The shell's folders as the registry names them.
#pragma once

#include <string>

namespace narv::sys::win32 {

// The named value of the key "Shell Folders" below HKEY_LOCAL_MACHINE
// SOFTWARE\Microsoft\Windows\CurrentVersion\Explorer, expanded; empty
// when the key or the value is missing.
std::string shellFolder(const std::string& valueName);

} // namespace narv::sys::win32
