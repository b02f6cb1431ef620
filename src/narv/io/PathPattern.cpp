#include "narv/io/PathPattern.h"

#include <cstddef>

namespace narv::io {

namespace {

char foldAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

bool sameByte(char a, char b) {
    return foldAscii(a) == foldAscii(b);
}

// Matches one pattern element (not a "*") at pattern[at] against the byte c.
// Sets width to the element's length in the pattern.
bool elementMatches(std::string_view pattern, std::size_t at, char c, std::size_t& width) {
    const char p = pattern[at];
    if (p == '?') {
        width = 1;
        return true;
    }
    if (p == '[') {
        std::size_t first = at + 1;
        const bool negated = first < pattern.size() && pattern[first] == '!';
        if (negated) {
            ++first;
        }
        const std::size_t close = pattern.find(']', first);
        if (close != std::string_view::npos) {
            bool any = false;
            for (std::size_t i = first; i < close && !any; ++i) {
                any = sameByte(pattern[i], c);
            }
            width = close - at + 1;
            return any != negated;
        }
        // Unclosed: the "[" stands for itself.
    }
    width = 1;
    return sameByte(p, c);
}

} // namespace

bool patternMatch(std::string_view path, std::string_view pattern) {
    // Greedy matching that goes back only to the last "*": a later "*" can
    // absorb anything an earlier one could, so earlier choices never need
    // to be revisited.
    std::size_t pi = 0;
    std::size_t ni = 0;
    std::size_t starPattern = std::string_view::npos; // just after the last "*" met
    std::size_t starPath = 0;                         // where that "*" began absorbing
    while (ni < path.size()) {
        if (pi < pattern.size() && pattern[pi] == '*') {
            starPattern = ++pi;
            starPath = ni;
            continue;
        }
        std::size_t width = 0;
        if (pi < pattern.size() && elementMatches(pattern, pi, path[ni], width)) {
            pi += width;
            ++ni;
            continue;
        }
        if (starPattern == std::string_view::npos) {
            return false;
        }
        pi = starPattern;
        ni = ++starPath;
    }
    // The path is used up: what is left of the pattern must be stars. One
    // "*" ending the pattern matches the empty rest; any earlier "*" must
    // leave its successor at least one byte, so two or more cannot.
    std::size_t stars = 0;
    for (; pi < pattern.size(); ++pi, ++stars) {
        if (pattern[pi] != '*') {
            return false;
        }
    }
    return stars <= 1;
}

} // namespace narv::io
