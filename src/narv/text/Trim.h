// Trimming as the program means it everywhere: blanks, tabs, line feeds,
// carriage returns, form feeds and vertical tabs off both ends, and no
// other white space.
#pragma once

#include <string_view>

namespace narv::text {

inline constexpr std::string_view trimmedBlanks = " \t\n\r\v\f";

// A view into text; empty when text holds only blanks.
inline std::string_view trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(trimmedBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(trimmedBlanks) - first + 1);
}

} // namespace narv::text
