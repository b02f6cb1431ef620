/*
 * Checks runReporting. On an exception it reports the prefix plus the message, or plus "unknown
 * exception" for a thrown non-exception value, as an error held 1000 ms, and returns false. An
 * action that returns normally reports nothing and gives true.
 */
#include "markdown/convert/Reporter.h"

#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using markdown::convert::runReporting;

struct Row {
    const char* name;
    std::function<void()> action;
    bool succeeded;
    std::vector<std::string> reports; // kind, text, then the hold in milliseconds
};

// Lets gtest print a row by its name.
std::ostream& operator<<(std::ostream& out, const Row& row) {
    return out << row.name;
}

const Row rows[] = {
    {"AnActionThatEndsWellReportsNothing", [] {}, true, {}},
    {"AnExceptionIsReportedWithItsMessageAfterThePrefix",
     [] { throw std::runtime_error("disk full"); },
     false,
     {"error|textToClipboard catch disk full|1000"}},
    {"AnythingElseThrownIsAnUnknownException",
     [] { throw 42; },
     false,
     {"error|textToClipboard catch unknown exception|1000"}},
};

class RunReportingTest : public ::testing::TestWithParam<Row> {};

TEST_P(RunReportingTest, ReportsAFailureAsAnErrorHeldOneSecond) {
    const Row& row = GetParam();
    std::vector<std::string> reports;
    // Encodes each report as kind|text|ms, so a whole sequence of reports compares as strings.
    const auto record = [&](const std::string& text, bool isInfo, std::uint32_t milliseconds) {
        reports.push_back((isInfo ? "info|" : "error|") + text + "|" + std::to_string(milliseconds));
        return isInfo;
    };
    EXPECT_EQ(runReporting(row.action, "textToClipboard catch ", record), row.succeeded);
    EXPECT_EQ(reports, row.reports);
}

INSTANTIATE_TEST_SUITE_P(Actions, RunReportingTest, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
