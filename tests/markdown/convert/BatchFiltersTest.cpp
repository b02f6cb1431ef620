/*
 * Checks createScanner, which turns the file-name filter and the time-modified filter into a
 * PathScan's include patterns and its two age limits. A bad time filter is reported through a
 * callback. A table of rows passes both filters directly. A fixture holding the settings module
 * uses the overload that reads them from the settings store, where the blanks around each filter
 * are trimmed before parsing.
 */
#include "markdown/convert/BatchFilters.h"

#include "markdown/config/Config.h"
#include "support/ScopedSettingsModule.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using markdown::convert::createScanner;
using narv::io::PathScan;

namespace {

// Ages are counted in PathScan ticks, so a filter's count of minutes is multiplied by this to
// compare.
constexpr std::int64_t minute = PathScan::ticksPerMinute;

struct Report {
    std::string text;
    bool isInfo;
    std::uint32_t milliseconds;
};

struct Row {
    const char* name;
    const char* fileNameFilter;
    const char* timeModifiedFilter;
    // Patterns are split on '|' exactly as written: blanks are kept, a trailing bar adds an empty
    // pattern, and an empty filter gives no pattern at all.
    std::vector<std::string> patterns;
    // Set by '<'. The row with 15372286728 minutes still fits as ticks in this 64-bit field; one
    // more minute is reported as invalid.
    std::int64_t maxModifiedAge;
    // Set by '>'; both limits stay unsetAge unless the filter sets them.
    std::int64_t minModifiedAge;
    // When true, the row expects exactly one error report of 1000 ms; when false, no report at
    // all.
    bool reported; // "Invalid Time Modified Filter: " and the filter, as an error
};

std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

constexpr std::int64_t unset = PathScan::unsetAge;

// Text that doesn't start with '<' or '>', and a sign with nothing after it, set nothing and
// report nothing. After the sign, only blanks, then '+' or '-' signs, then decimal digits are
// accepted. Anything else, including a unit, 0x, letters or blanks alone, is reported. '<+-5'
// gives -5 minutes and '<-+5' gives +5, because the last sign before the digits decides.
const Row rows[] = {
    {"DefaultsGiveOnePatternAndNoLimit", "*syntax.txt", "all", {"*syntax.txt"}, unset, unset, false},
    {"BarsSeparatePatternsInOrder", "*.md|*.txt", "all", {"*.md", "*.txt"}, unset, unset, false},
    {"ATrailingBarAddsAnEmptyPattern", "*.md|", "", {"*.md", ""}, unset, unset, false},
    {"PiecesKeepTheirBlanks", " *.md | *.txt", "", {" *.md ", " *.txt"}, unset, unset, false},
    {"AnEmptyFileNameFilterGivesNoPatterns", "", "", {}, unset, unset, false},
    {"LessThanGivesAMaximumAge", "", "<30", {}, 30 * minute, unset, false},
    {"GreaterThanGivesAMinimumAge", "", ">120", {}, unset, 120 * minute, false},
    {"BlanksBeforeTheDigitsAreAccepted", "", "> \t120", {}, unset, 120 * minute, false},
    {"TheLastSignCounts", "", "<+-5", {}, -5 * minute, unset, false},
    {"APlusAfterAMinusMakesItPositive", "", "<-+5", {}, 5 * minute, unset, false},
    {"ZeroIsALimit", "", "<0", {}, 0, unset, false},
    {"LessThanAloneSetsNothing", "", "<", {}, unset, unset, false},
    {"GreaterThanAloneSetsNothing", "", ">", {}, unset, unset, false},
    {"ANumberWithoutASignSetsNothing", "", "5", {}, unset, unset, false},
    {"AWordSetsNothing", "", "recent", {}, unset, unset, false},
    {"AUnitAfterTheNumberIsInvalid", "", "< 10 min", {}, unset, unset, true},
    {"AHexadecimalNumberIsInvalid", "", "<0x10", {}, unset, unset, true},
    {"LettersAreInvalid", "", ">abc", {}, unset, unset, true},
    {"ASignAloneIsInvalid", "", "<-", {}, unset, unset, true},
    {"BlanksAloneAreInvalid", "", "<  ", {}, unset, unset, true},
    {"TheLargestCountThatFitsIsALimit", "", "<15372286728", {}, 15372286728 * minute, unset, false},
    {"ACountBeyondTheTickRangeIsInvalid", "", "<15372286729", {}, unset, unset, true},
    {"ADigitStringBeyondSixtyFourBitsIsInvalid", "", ">99999999999999999999999", {}, unset, unset, true},
};

class BatchFilterRows : public ::testing::TestWithParam<Row> {};

TEST_P(BatchFilterRows, Scanner) {
    const Row& row = GetParam();
    std::vector<Report> reports;
    const PathScan scanner = createScanner(row.fileNameFilter, row.timeModifiedFilter,
                                           [&](const std::string& text, bool isInfo, auto ms) {
                                               reports.push_back({text, isInfo, ms});
                                               return isInfo;
                                           });
    EXPECT_EQ(scanner.includePatterns, row.patterns);
    EXPECT_EQ(scanner.maxModifiedAge, row.maxModifiedAge);
    EXPECT_EQ(scanner.minModifiedAge, row.minModifiedAge);
    if (row.reported) {
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].text, std::string("Invalid Time Modified Filter: ") + row.timeModifiedFilter);
        EXPECT_FALSE(reports[0].isInfo);
        EXPECT_EQ(reports[0].milliseconds, 1000u);
    } else {
        EXPECT_TRUE(reports.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, BatchFilterRows, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

class BatchFiltersSettingsTest : public ::testing::Test {
protected:
    // This overload takes no filters and reads both from the settings store.
    PathScan scanner() {
        return createScanner([&](const std::string& text, bool isInfo, std::uint32_t) {
            reports.push_back(text);
            return isInfo;
        });
    }
    void set(const char* key, const std::string& value) {
        markdown::config::config().getStore().setValue(key, value);
    }

    support::ScopedSettingsModule settings;
    std::vector<std::string> reports;
};

TEST_F(BatchFiltersSettingsTest, DefaultSettingsGiveTheSyntaxPatternAndNoLimit) {
    const PathScan scan = scanner();
    EXPECT_EQ(scan.includePatterns, std::vector<std::string>{"*syntax.txt"});
    EXPECT_EQ(scan.maxModifiedAge, PathScan::unsetAge);
    EXPECT_EQ(scan.minModifiedAge, PathScan::unsetAge);
    EXPECT_TRUE(reports.empty());
}

TEST_F(BatchFiltersSettingsTest, FiltersEnteredWithBlanksAroundThemWorkAsWithout) {
    set("fileNameFilter", "  *.md|*.txt \t");
    set("timeModifiedFilter", " \t<10  ");
    // Both settings are trimmed before parsing, so the blanks around them change nothing.
    const PathScan scan = scanner();
    EXPECT_EQ(scan.includePatterns, (std::vector<std::string>{"*.md", "*.txt"}));
    EXPECT_EQ(scan.maxModifiedAge, 10 * minute);
    EXPECT_TRUE(reports.empty());

    set("fileNameFilter", "   ");
    set("timeModifiedFilter", " <1 0 ");
    // "   " trims to empty and gives no patterns. " <1 0 " trims to "<1 0", which is invalid
    // because of its inner blank, and the report shows the trimmed text.
    const PathScan blank = scanner();
    EXPECT_TRUE(blank.includePatterns.empty()) << "an all-blank filter lets every file through";
    EXPECT_EQ(reports, std::vector<std::string>{"Invalid Time Modified Filter: <1 0"});
}

} // namespace
