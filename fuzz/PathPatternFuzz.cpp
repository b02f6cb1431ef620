// The name matcher against a plain recursive reading of its rules: the same
// answer for every path and pattern, within bounds, in bounded time.
#include "narv/io/PathPattern.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <string>
#include <string_view>
#include <vector>

namespace {

char fold(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The rules as written, one state per (pattern, path) position, remembered.
class Reference {
public:
    Reference(std::string_view path, std::string_view pattern)
        : path_(path), pattern_(pattern), known_((path.size() + 1) * (pattern.size() + 1), unknown) {}

    bool matches(std::size_t p, std::size_t n) {
        signed char& known = known_[p * (path_.size() + 1) + n];
        if (known == unknown) {
            known = compute(p, n) ? 1 : 0;
        }
        return known == 1;
    }

private:
    static constexpr signed char unknown = -1;

    bool compute(std::size_t p, std::size_t n) {
        if (p == pattern_.size()) {
            return n == path_.size();
        }
        const char c = pattern_[p];
        if (c == '*') {
            if (p + 1 == pattern_.size()) {
                return true; // the last "*" takes the rest, nothing included
            }
            // The rest of the pattern is never tried against an empty rest.
            for (std::size_t from = n; from < path_.size(); ++from) {
                if (matches(p + 1, from)) {
                    return true;
                }
            }
            return false;
        }
        if (n == path_.size()) {
            return false;
        }
        if (c == '?') {
            return matches(p + 1, n + 1);
        }
        if (c == '[') {
            std::size_t first = p + 1;
            const bool negated = first < pattern_.size() && pattern_[first] == '!';
            if (negated) {
                ++first;
            }
            const std::size_t close = pattern_.find(']', first);
            if (close != std::string_view::npos) {
                bool any = false;
                for (std::size_t i = first; i < close; ++i) {
                    any = any || fold(pattern_[i]) == fold(path_[n]);
                }
                return any != negated && matches(close + 1, n + 1);
            }
        }
        return fold(c) == fold(path_[n]) && matches(p + 1, n + 1);
    }

    std::string_view path_;
    std::string_view pattern_;
    std::vector<signed char> known_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string pattern = input.ConsumeRandomLengthString(512);
    const std::string path = input.ConsumeRandomLengthString(512);
    const bool found = narv::io::patternMatch(path, pattern);
    if (found != Reference(path, pattern).matches(0, 0)) {
        std::fprintf(stderr, "pattern \"%s\" path \"%s\": matcher says %d\n", pattern.c_str(), path.c_str(),
                     found);
        std::abort();
    }
    return 0;
}
