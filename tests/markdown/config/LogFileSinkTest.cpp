/*
 * Checks the line layout that the log sink's formatter produces, and checks that the sink writes
 * each entry to its file at once. Lines are built by handing a spdlog message to the formatter
 * from LogFileSink::makeFormatter, so those tests need no file. The last test appends to a file
 * that already holds text, reads it back after one entry, closes the sink and logs again.
 */
#include "markdown/config/LogFileSink.h"

#include "support/TempTree.h"

#include <chrono>
#include <ctime>
#include <gtest/gtest.h>
#include <spdlog/logger.h>

using markdown::config::LogFileSink;

namespace {

// A moment given in the machine's local time.
spdlog::log_clock::time_point localTime(int year, int month, int day, int hour, int minute, int second,
                                        int milliseconds) {
    // mktime reads these fields as local time, and tm_isdst -1 lets it work out daylight saving
    // itself. The expected stamps therefore match a local-time formatter on any machine.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    parts.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&parts)) +
           std::chrono::milliseconds(milliseconds);
}

std::string formatted(spdlog::log_clock::time_point when, spdlog::level::level_enum level,
                      std::string_view text) {
    const spdlog::details::log_msg msg(when, spdlog::source_loc{}, "markdown", level, text);
    spdlog::memory_buf_t out;
    LogFileSink::makeFormatter()->format(msg, out);
    return std::string(out.data(), out.size());
}

struct LevelRow {
    spdlog::level::level_enum level;
    const char* name;
};

// Each level name is padded to six characters and critical is written as Fatal. The millisecond
// part follows a comma with three digits (42 shows as ,042), and each line ends in CR LF.
TEST(LogFileSinkTest, ALineIsLocalTimeWithMillisecondsThePaddedLevelTheLoggerAndTheMessage) {
    const auto when = localTime(2024, 3, 7, 9, 5, 1, 42);
    for (const LevelRow& row :
         {LevelRow{spdlog::level::trace, "Trace "}, LevelRow{spdlog::level::info, "Info  "},
          LevelRow{spdlog::level::warn, "Warn  "}, LevelRow{spdlog::level::err, "Error "},
          LevelRow{spdlog::level::critical, "Fatal "}}) {
        EXPECT_EQ(formatted(when, row.level, "Saved to C:\\out\\a.html"),
                  std::string("2024-03-07 09:05:01,042 ") + row.name +
                      " markdown - Saved to C:\\out\\a.html\r\n");
    }
}

// Midnight shows as 00 and the last hour as 23, so the hour is on a 24-hour clock, and 999 ms
// shows as ,999.
TEST(LogFileSinkTest, HoursRunFromZeroToTwentyThree) {
    EXPECT_EQ(formatted(localTime(2023, 12, 31, 0, 0, 0, 0), spdlog::level::info, "x"),
              "2023-12-31 00:00:00,000 Info   markdown - x\r\n");
    EXPECT_EQ(formatted(localTime(2025, 1, 2, 23, 59, 59, 999), spdlog::level::err, "y"),
              "2025-01-02 23:59:59,999 Error  markdown - y\r\n");
}

TEST(LogFileSinkTest, EveryEntryIsInTheFileAsSoonAsItIsLoggedAndNoneAfterClose) {
    support::TempTree tree;
    const std::string path = tree.file("log.txt", "earlier\r\n");
    auto sink = std::make_shared<LogFileSink>(path);
    spdlog::logger logger("markdown", sink);
    logger.info(std::string("first"));
    const std::string once = support::TempTree::read(path);
    // rfind at position 0 checks that the earlier text is still the prefix, so the sink appends
    // rather than truncating.
    EXPECT_EQ(once.rfind("earlier\r\n", 0), 0u);
    EXPECT_TRUE(once.ends_with(" Info   markdown - first\r\n")) << once;
    sink->close();
    logger.info(std::string("after close"));
    // After close the file is byte for byte what it was, so the entry logged after it is dropped.
    EXPECT_EQ(support::TempTree::read(path), once);
}

} // namespace
