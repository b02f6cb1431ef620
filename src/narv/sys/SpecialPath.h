// The program's places on disk.
//
// Win32: the shell's special folders and the module file name.
// Linux: the XDG data folder and /proc/self/exe.
#pragma once

// The platform's path separator, separator: '\' on Windows, '/' elsewhere.
#include "narv/sys/Platform.h"

#include <string>

namespace narv::sys {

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

} // namespace narv::sys
