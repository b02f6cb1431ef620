// The batch filters against a plain reading of their rules: the patterns are
// the pieces between the bars, and a time filter gives the age limit its
// minute count asks for, or one error report and no limit.
#include "markdown/convert/BatchFilters.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fuzzer/FuzzedDataProvider.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using narv::io::PathScan;

// Prints which check broke, with both filter texts, and aborts so the fuzzer keeps the input as a
// crash; the %.*s form prints the views by length, since they need not end in a null byte.
void fail(const char* what, std::string_view names, std::string_view time) {
    std::fprintf(stderr, "%s for the filters \"%.*s\" and \"%.*s\"\n", what, static_cast<int>(names.size()),
                 names.data(), static_cast<int>(time.size()), time.data());
    std::abort();
}

// Signs and blanks, then decimal digits only; none when unreadable or when
// the ticks do not fit.
std::optional<std::int64_t> expectedTicks(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    // Blanks, tabs and signs may mix freely before the digits, and the last sign wins: "-+3" is
    // positive, " - 7" is negative.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '+' || text[at] == '-')) {
        if (text[at] != ' ' && text[at] != '\t') {
            negative = text[at] == '-';
        }
        ++at;
    }
    // An empty text, or one made only of signs and blanks, has no number to read.
    if (at == text.size()) {
        return std::nullopt;
    }
    // A 128-bit sum cannot overflow here: it is at most INT64_MAX after each digit, so the next
    // step stays below about 2^67, and the product with ticksPerMinute is checked before
    // narrowing.
    __int128 minutes = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') {
            return std::nullopt;
        }
        minutes = minutes * 10 + (text[at] - '0');
        if (minutes > INT64_MAX) {
            return std::nullopt;
        }
    }
    const __int128 ticks = (negative ? -minutes : minutes) * PathScan::ticksPerMinute;
    // The lower bound is -INT64_MAX, so a result of exactly INT64_MIN counts as not fitting.
    if (ticks > INT64_MAX || ticks < -static_cast<__int128>(INT64_MAX)) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(ticks);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The time filter takes at most 64 bytes; the pattern list takes all the rest.
    const std::string time = input.ConsumeRandomLengthString(64);
    const std::string names = input.ConsumeRemainingBytesAsString();

    std::vector<std::string> reports;
    const PathScan scanner = markdown::convert::createScanner(
        names, time, [&reports](const std::string& text, bool isInfo, std::uint32_t) {
            if (isInfo) {
                std::abort();
            }
            reports.push_back(text);
            return true;
        });

    std::string joined;
    for (std::size_t i = 0; i < scanner.includePatterns.size(); ++i) {
        joined += (i == 0 ? "" : "|") + scanner.includePatterns[i];
    }
    // Joining alone cannot tell empty names from one empty pattern, since both join to "". The
    // second test requires no patterns exactly when names is empty, so "a||b" must give "a", ""
    // and "b".
    if (joined != names || (names.empty() != scanner.includePatterns.empty())) {
        fail("patterns are not the pieces between the bars", names, time);
    }

    std::int64_t expectedMax = PathScan::unsetAge;
    std::int64_t expectedMin = PathScan::unsetAge;
    bool expectReport = false;
    // A limit needs a direction sign and at least one more character. "<15" expects the maximum
    // age to be 15 minutes of ticks, and ">15" the minimum. Anything else, such as "all" or a lone
    // "<", expects both limits unset and no report.
    if (time.size() >= 2 && (time[0] == '<' || time[0] == '>')) {
        const auto ticks = expectedTicks(std::string_view(time).substr(1));
        expectReport = !ticks;
        if (ticks) {
            (time[0] == '<' ? expectedMax : expectedMin) = *ticks;
        }
    }
    if (scanner.maxModifiedAge != expectedMax || scanner.minModifiedAge != expectedMin) {
        fail("wrong age limits", names, time);
    }
    // An unreadable count must give exactly one report, whose text holds the time filter as
    // received, with no trimming.
    if (reports != (expectReport ? std::vector<std::string>{"Invalid Time Modified Filter: " + time}
                                 : std::vector<std::string>{})) {
        fail("wrong reports", names, time);
    }
    return 0;
}
