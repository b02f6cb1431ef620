/*
 * Tests findBrowserAmong on Windows. The fixture creates an empty browser.exe in a per-process
 * temporary folder, exposes that folder through PELLORA_BROWSER_FOLDER for expandable values, and
 * writes the open command under a per-process key. lookUp passes the fixed paths, the current
 * user's root and that command key. The expected result is the first fixed path that exists,
 * otherwise the path named by the command value if that file exists, otherwise an empty string.
 */
#include "narv/sys/SpecialPath.h"
#include "narv/sys/win32/Browser.h"
#include "narv/sys/win32/Registry.h"
#include "narv/text/convert/Utf.h"

#include <gtest/gtest.h>
#include <windows.h>

using narv::sys::win32::findBrowserAmong;
using narv::text::convert::toUtf16;
using narv::text::convert::toUtf8;

namespace {

std::wstring wide(const std::string& text) {
    const std::u16string units = toUtf16(text);
    return std::wstring(units.begin(), units.end());
}

// A browser program (an empty file is enough: only its existence counts)
// in a folder with a blank, and a command key of the test's own below
// HKEY_CURRENT_USER, which stands in for HKEY_CLASSES_ROOT. (Wine's
// HKEY_CLASSES_ROOT does not show the user's own classes.)
class BrowserLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // GetTempPathW returns the folder with a trailing backslash, so the folder's own name is
        // appended directly. The process id keeps concurrently running programs apart.
        folder = toUtf8(reinterpret_cast<const char16_t*>(temp)) + "Pellora Browser Test " +
                 std::to_string(GetCurrentProcessId());
        CreateDirectoryW(wide(folder).c_str(), nullptr);
        browser = folder + "\\browser.exe";
        const HANDLE file =
            CreateFileW(wide(browser).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        SetEnvironmentVariableW(L"PELLORA_BROWSER_FOLDER", wide(folder).c_str());
        // Deletes any key left under the same name, so each test starts with no command key at
        // all.
        RegDeleteTreeW(HKEY_CURRENT_USER, classes.c_str());
    }

    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, classes.c_str());
        SetEnvironmentVariableW(L"PELLORA_BROWSER_FOLDER", nullptr);
        DeleteFileW(wide(browser).c_str());
        RemoveDirectoryW(wide(folder).c_str());
    }

    void setCommand(const std::string& value, DWORD kind = REG_SZ) {
        const std::wstring data = wide(value);
        // The byte count includes the terminating null, as registry strings are stored with it.
        // kind lets a row store REG_EXPAND_SZ.
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, (classes + L"\\shell\\open\\command").c_str(), nullptr,
                                  kind, data.c_str(),
                                  static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
    }

    std::string lookUp(const std::vector<std::string>& fixedPaths = {}) {
        // The key path is converted back to UTF-8 and opened below the current user's root, in the
        // place where HKEY_CLASSES_ROOT would normally be used.
        return findBrowserAmong(fixedPaths, narv::sys::win32::currentUser(),
                                toUtf8(reinterpret_cast<const char16_t*>(classes.c_str())) +
                                    "\\shell\\open\\command");
    }

    // A path in the folder that is never created. As the only fixed path it never exists, so the
    // lookup falls through to the registry.
    std::string missing() const { return folder + "\\missing.exe"; }

    // One per process: test programs may run side by side.
    const std::wstring classes = L"Software\\PelloraBrowserTest-" + std::to_wstring(GetCurrentProcessId());
    std::string folder;
    std::string browser;
};

// One row: the row's name, a function building the command value from the browser's path, the
// registry type to store it with, and whether the browser's path should come back.
struct Command {
    const char* name;
    std::string (*value)(const std::string& browser);
    DWORD kind;
    bool found;
};

class CommandValueTest : public BrowserLookupTest, public ::testing::WithParamInterface<Command> {};

} // namespace

TEST_P(CommandValueTest, OnlyAValueThatIsJustAnExistingPathNamesTheBrowser) {
    setCommand(GetParam().value(browser), GetParam().kind);
    // The browser's exact path is expected when the row finds it, and an empty string otherwise.
    EXPECT_EQ(lookUp({missing()}), GetParam().found ? browser : std::string());
}

// In the missing-program row, substr drops the four characters of ".exe" and appends "2.exe", so
// "...\browser.exe" becomes "...\browser2.exe", which is never created.
INSTANTIATE_TEST_SUITE_P(
    Rows, CommandValueTest,
    ::testing::Values(
        Command{"AQuotedPathComesBackWithoutItsQuotes", [](const std::string& b) { return "\"" + b + "\""; },
                REG_SZ, true},
        Command{"ABarePathComesBackAsItIs", [](const std::string& b) { return b; }, REG_SZ, true},
        Command{"RepeatedQuotesAroundThePathAreAllRemoved",
                [](const std::string& b) { return "\"\"" + b + "\"\"\""; }, REG_SZ, true},
        Command{"AnExpandablePathIsExpanded",
                [](const std::string&) { return std::string("%PELLORA_BROWSER_FOLDER%\\browser.exe"); },
                REG_EXPAND_SZ, true},
        Command{"APathWithArgumentsGivesNothing", [](const std::string& b) { return "\"" + b + "\" \"%1\""; },
                REG_SZ, false},
        Command{"AMissingProgramGivesNothing",
                [](const std::string& b) { return "\"" + b.substr(0, b.size() - 4) + "2.exe\""; }, REG_SZ,
                false},
        Command{"QuotesAloneGiveNothing", [](const std::string&) { return std::string("\"\""); }, REG_SZ,
                false},
        Command{"AnEmptyValueGivesNothing", [](const std::string&) { return std::string(); }, REG_SZ, false}),
    [](const ::testing::TestParamInfo<Command>& row) { return std::string(row.param.name); });

TEST_F(BrowserLookupTest, AMissingCommandKeyGivesNothing) {
    EXPECT_EQ(lookUp({missing()}), "");
}

TEST_F(BrowserLookupTest, TheFirstExistingFixedPathWinsOverTheRegistry) {
    setCommand("\"" + browser + "\"");
    // The folder exists and comes before browser in the list, so it is returned even though the
    // registry names the browser.
    EXPECT_EQ(lookUp({missing(), folder, browser}), folder) << "a folder counts as existing";
}

TEST(FindBrowserTest, InternetExplorerAtItsUsualPlaceComesFirst) {
    const std::string usual = "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE";
    // Calls findBrowser with no arguments of the test's own, and only where that file is present.
    if (GetFileAttributesW(wide(usual).c_str()) == INVALID_FILE_ATTRIBUTES) {
        GTEST_SKIP() << "no Internet Explorer on drive C:";
    }
    EXPECT_EQ(narv::sys::win32::findBrowser(), usual);
}
