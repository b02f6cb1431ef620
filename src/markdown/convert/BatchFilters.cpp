/*
 * Turns the file-name and time-modified filter texts into a PathScan. The name filter is split on
 * '|' into include patterns. A leading '<' or '>' with a minute count sets the maximum or minimum
 * modification age in ticks. The one-argument form reads both texts from config().
 */
#include "markdown/convert/BatchFilters.h"

#include "markdown/config/Config.h"

#include <limits>
#include <optional>

namespace markdown::convert {

namespace {

using narv::io::PathScan;

// A whole number of minutes in ticks: signs and blanks in any mixture before
// the digits (the last sign counts), decimal digits only, nothing after them.
std::optional<std::int64_t> minutesInTicks(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    for (; at < text.size(); ++at) {
        const char c = text[at];
        // For example, " -+ 5" ends on '+' and is positive, while "+-5" is negative.
        if (c == '-' || c == '+') {
            negative = c == '-';
        } else if (c != ' ' && c != '\t') {
            break;
        }
    }
    // A count above this would overflow once multiplied by ticksPerMinute, so it is refused as
    // unreadable.
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max() / PathScan::ticksPerMinute;
    std::int64_t minutes = 0;
    const std::size_t digits = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        minutes = minutes * 10 + (text[at] - '0');
        if (minutes > limit) {
            return std::nullopt;
        }
    }
    // No digits ("<", "< -") or anything after them ("<5m") makes the text unreadable.
    if (at == digits || at != text.size()) {
        return std::nullopt;
    }
    return (negative ? -minutes : minutes) * PathScan::ticksPerMinute;
}

} // namespace

PathScan createScanner(const Reporter& reporter) {
    const auto& settings = markdown::config::config();
    return createScanner(settings.fileNameFilter(), settings.timeModifiedFilter(), reporter);
}

PathScan createScanner(std::string_view fileNameFilter, std::string_view timeModifiedFilter,
                       const Reporter& reporter) {
    PathScan scanner;
    if (!fileNameFilter.empty()) {
        // Every piece counts, empty ones too; the scanner trims each pattern.
        std::size_t begin = 0;
        for (;;) {
            const std::size_t bar = fileNameFilter.find('|', begin);
            // "a||b" adds "a", "" and "b". When no '|' is left, npos - begin takes the rest of the
            // text.
            scanner.includePatterns.emplace_back(fileNameFilter.substr(begin, bar - begin));
            if (bar == std::string_view::npos) {
                break;
            }
            begin = bar + 1;
        }
    }
    const std::string_view filter = timeModifiedFilter;
    // A lone "<" or text without a leading '<' or '>' sets no limit and is not reported.
    if (filter.size() < 2 || (filter[0] != '<' && filter[0] != '>')) {
        return scanner;
    }
    const auto ticks = minutesInTicks(filter.substr(1));
    if (!ticks) {
        reporter("Invalid Time Modified Filter: " + std::string(filter), false, reportMilliseconds);
    } else if (filter[0] == '<') {
        scanner.maxModifiedAge = *ticks;
    } else {
        scanner.minModifiedAge = *ticks;
    }
    return scanner;
}

} // namespace markdown::convert
