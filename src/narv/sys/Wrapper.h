// Thin wrappers over the platform's environment expansion and module file
// names, taking and giving UTF-8 text.
#pragma once

#include <string>
#include <string_view>

namespace narv::sys {

// A loaded module (HMODULE on Windows); null stands for the program itself.
using ModuleHandle = void*;

// The text with every %NAME% reference to a set environment variable
// replaced by its value; a reference to an unset variable stays as written.
std::string expandEnvironment(std::string_view text);

// The full path of the module's file; null gives the program's own file.
// Empty text when the platform cannot tell.
// Linux: only the program itself is known; any other handle gives empty text.
std::string moduleFileName(ModuleHandle module = nullptr);

} // namespace narv::sys
