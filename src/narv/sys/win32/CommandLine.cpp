#include "narv/sys/win32/CommandLine.h"

namespace narv::sys::win32 {

std::string quoteArgument(std::string_view argument) {
    // Backslashes are literal except in a run that ends at a quote: there
    // each one is doubled and the quote gets one of its own.
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"') {
            quoted.append(backslashes * 2 + 1, '\\');
        } else {
            quoted.append(backslashes, '\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // The closing quote follows: double the backslashes before it.
    quoted.append(backslashes * 2, '\\');
    quoted += '"';
    return quoted;
}

} // namespace narv::sys::win32
