/*
 * Converts each UTF-8 text to zero-terminated UTF-16 and passes the results to ShellExecuteW.
 */
#include "narv/sys/win32/ShellExecute.h"

#include "narv/sys/win32/Wide.h"
#include "narv/text/convert/Utf.h"

#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

namespace narv::sys::win32 {

std::intptr_t shellExecute(HWND__* window, const std::string& operation, const std::string& file,
                           const std::string& parameters, const std::string& directory, std::int32_t show) {
    using narv::text::convert::toUtf16z;
    // The converted texts are kept in locals so their buffers outlive the call. The shell's
    // instance handle comes back as an integer.
    const auto op = toUtf16z(operation);
    const auto target = toUtf16z(file);
    const auto arguments = toUtf16z(parameters);
    const auto folder = toUtf16z(directory);
    return reinterpret_cast<std::intptr_t>(
        ShellExecuteW(window, wide(op), wide(target), wide(arguments), wide(folder), show));
}

} // namespace narv::sys::win32
