// The shell's ShellExecuteW with UTF-8 texts.
#pragma once

#include <cstdint>
#include <string>

struct HWND__;

namespace narv::sys::win32 {

// ShellExecuteW(window, operation, file, parameters, directory, show) and
// its result (above 32 on success). An empty text reaches the shell as no
// string at all.
std::intptr_t shellExecute(HWND__* window, const std::string& operation, const std::string& file,
                           const std::string& parameters, const std::string& directory, std::int32_t show);

} // namespace narv::sys::win32
