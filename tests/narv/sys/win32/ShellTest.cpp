/*
 * Tests how browser arguments are quoted and how the browser and the shell are started. The test
 * program itself stands in as the browser: a static initializer checks an environment variable,
 * and when it is set, writes its own command line to the named file and exits before any test
 * runs. LaunchTest points that variable at a temp file for each process, launchBrowser starts this
 * same executable, and recorded() waits for the file to appear. CommandLineToArgvW then splits the
 * line just as a started program would, so each test compares whole arguments rather than quoting
 * details.
 */
#include "narv/sys/Shell.h"

#include "narv/sys/Wrapper.h"
#include "narv/sys/win32/Browser.h"
#include "narv/sys/win32/CommandLine.h"
#include "narv/text/convert/Utf.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

using narv::sys::win32::launchBrowser;
using narv::sys::win32::quoteArgument;
using narv::text::convert::toUtf16;
using narv::text::convert::toUtf8;

namespace {

// The launching test and the copy it starts both read this name, and the copy inherits the
// variable's value.
constexpr const wchar_t* recordVariable = L"PELLORA_RECORD_COMMAND_LINE";

// Started by the tests below as a "browser", this program only writes down
// its command line and ends, before any test runs.
const bool startedAsRecorder = [] {
    // Zero means the variable is not set, so this is a normal test run. A value of MAX_PATH or
    // more means the buffer was too short and the path would be cut off.
    wchar_t target[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(recordVariable, target, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return false;
    }
    // Written aside and renamed, so that the test never reads half of it.
    const std::wstring part = std::wstring(target) + L".part";
    const HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const wchar_t* line = GetCommandLineW();
    DWORD written = 0;
    WriteFile(file, line, static_cast<DWORD>(wcslen(line) * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    MoveFileW(part.c_str(), target);
    // Ends the started copy before main runs, so none of the tests run inside it.
    ExitProcess(0);
}();

// How a program splits its command line.
std::vector<std::string> split(const std::wstring& commandLine) {
    // Each argument is converted to UTF-8, and the whole array is freed with LocalFree.
    int count = 0;
    LPWSTR* arguments = CommandLineToArgvW(commandLine.c_str(), &count);
    std::vector<std::string> result;
    for (int i = 0; i < count; ++i) {
        result.push_back(toUtf8(reinterpret_cast<const char16_t*>(arguments[i])));
    }
    LocalFree(arguments);
    return result;
}

std::wstring wide(const std::string& text) {
    const std::u16string units = toUtf16(text);
    return std::wstring(units.begin(), units.end());
}

class ArgumentTest : public ::testing::TestWithParam<std::string> {};

} // namespace

// The quoted form always starts with a quote, and splitting "browser.exe <quoted> next" must give
// back the argument unchanged, with both of its neighbours intact.
TEST_P(ArgumentTest, AQuotedArgumentSplitsBackIntoItself) {
    const std::string quoted = quoteArgument(GetParam());
    EXPECT_EQ(quoted.front(), '"');
    EXPECT_EQ(split(L"browser.exe " + wide(quoted) + L" next"),
              (std::vector<std::string>{"browser.exe", GetParam(), "next"}))
        << quoted;
}

// The rows cover blanks, embedded quotes, backslashes before quotes and at the end, empty and
// all-blank text, leading dashes and slashes, and non-ASCII text.
INSTANTIATE_TEST_SUITE_P(Rows, ArgumentTest,
                         ::testing::Values("http://example.com/", "http://example.com/a b?q=c d",
                                           "-new-window http://example.com", "/safe", "--",
                                           "http://example.com/?q=\"x\" \"y", "\"", "a\\\"b", "trailing\\",
                                           "C:\\with blank\\", "\\\\server\\share\\\\\"x", "", "   ",
                                           "Grüße 日本"));

namespace {

// The test program itself stands in for the browser and writes down the
// command line it got.
class LaunchTest : public ::testing::Test {
protected:
    // The record file carries the process id so parallel runs do not share one file; any stale
    // file is removed before the variable is set for the child to inherit.
    void SetUp() override {
        wchar_t folder[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, folder);
        record = std::wstring(folder) + L"pellora-launch-" + std::to_wstring(GetCurrentProcessId()) + L".txt";
        DeleteFileW(record.c_str());
        SetEnvironmentVariableW(recordVariable, record.c_str());
    }
    void TearDown() override {
        SetEnvironmentVariableW(recordVariable, nullptr);
        DeleteFileW(record.c_str());
    }

    // The recorded command line, waiting for the started program.
    std::wstring recorded() const {
        // Tries up to 600 times, 50 ms apart, so about 30 seconds, then gives up with an empty
        // line. The child renames the file only after writing it in full, so the first open that
        // succeeds sees the complete line.
        for (int i = 0; i < 600; ++i) {
            const HANDLE file = CreateFileW(record.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                // The file holds only UTF-16 units, so its byte size halved is the number of
                // characters.
                std::wstring line(GetFileSize(file, nullptr) / sizeof(wchar_t), L'\0');
                DWORD read = 0;
                ReadFile(file, line.data(), static_cast<DWORD>(line.size() * sizeof(wchar_t)), &read,
                         nullptr);
                CloseHandle(file);
                return line;
            }
            Sleep(50);
        }
        return {};
    }

    std::wstring record;
};

class BrowserArgumentTest : public LaunchTest, public ::testing::WithParamInterface<std::string> {};

} // namespace

TEST_P(BrowserArgumentTest, TheBrowserGetsTheAddressAsItsOneArgument) {
    const std::string self = narv::sys::moduleFileName(nullptr);
    // The test treats any value above 32 as a successful start.
    EXPECT_GT(launchBrowser(self, GetParam()), 32);
    // Exactly two arguments are expected: the program path, then the whole address as one
    // argument, even when it contains blanks, quotes or dashes.
    const std::vector<std::string> arguments = split(recorded());
    ASSERT_EQ(arguments.size(), 2u) << toUtf8(std::u16string(recorded().begin(), recorded().end()));
    EXPECT_EQ(arguments[1], GetParam());
}

INSTANTIATE_TEST_SUITE_P(Rows, BrowserArgumentTest,
                         ::testing::Values("http://example.com/path?q=1", "http://example.com/a b?q=c d",
                                           "-new-window http://example.com",
                                           "http://example.com/?q=\"x\" -k"));

// A missing file gives a result of 32 or less instead of an exception.
TEST(ShellOpenTest, AMissingFileFailsWithoutRaising) {
    EXPECT_LE(narv::sys::shellOpen("C:\\pellora no such folder\\missing.txt"), 32);
}
