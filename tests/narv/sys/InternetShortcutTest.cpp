/*
 * Checks that an internet shortcut renders its fields as one fixed ten-line INI text and that
 * save() writes exactly that text to "<name>.url". The parameterized rows compare shortcutText()
 * byte for byte with expected strings. The save fixture gives each test its own random temporary
 * folder, removes it afterwards, and lists the folder's entries so a test can show that no stray
 * or temporary file is left. A save without overwrite leaves any existing entry as it was. A save
 * with overwrite replaces a file whole. A line break in any field raises IllegalArgumentException
 * before anything is written.
 */
#include "narv/sys/InternetShortcut.h"

#include "narv/core/Exception.h"
#include "narv/sys/SpecialPath.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>

namespace fs = std::filesystem;
using narv::sys::InternetShortcut;

namespace {

// The icon path that withValues() sets, which is why the IconFile line of each row built from
// withValues() carries this exact string.
const std::string iconFile = "C:\\Windows\\system32\\url.dll";

// One row of the text table; name becomes the generated test name through the lambda at the
// instantiation, so it may hold only letters and digits.
struct TextCase {
    const char* name;
    InternetShortcut shortcut;
    std::string bytes;
};

// Found by gtest through argument-dependent lookup, so a failing row is reported by its name
// rather than as a dump of the shortcut.
void PrintTo(const TextCase& row, std::ostream* out) {
    *out << row.name;
}

// Pins iconFile to the fixed path above so the expected bytes do not depend on the system folder
// of the machine running the test; every other field keeps what the one-argument constructor gave
// it.
InternetShortcut withValues(std::string url) {
    InternetShortcut shortcut(std::move(url));
    shortcut.iconFile = iconFile;
    return shortcut;
}

// Gives every field a distinct non-default value, so the row built from it shows each key next to
// its own value and in its own place.
InternetShortcut everyFieldSet() {
    InternetShortcut shortcut = withValues("http://example.com/");
    shortcut.baseUrl = "http://example.com/base";
    shortcut.workingDirectory = "C:\\work";
    shortcut.showCommand = "7";
    shortcut.iconIndex = "13";
    shortcut.iconFile = "C:\\icons\\app.ico";
    shortcut.modified = "20F06BA06D07BD014D";
    shortcut.hotKey = "1601";
    return shortcut;
}

InternetShortcut everyFieldEmpty() {
    InternetShortcut shortcut;
    shortcut.showCommand.clear();
    shortcut.iconIndex.clear();
    shortcut.iconFile.clear();
    return shortcut;
}

class ShortcutTextTest : public ::testing::TestWithParam<TextCase> {};

// Goes through u8string so a name outside ASCII comes back as its UTF-8 bytes whatever the
// platform's narrow encoding is; for example "ü" becomes the two bytes C3 BC.
std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Binary mode keeps each "\r\n" as two bytes, so the comparisons see the exact line ends; a
// missing file gives an empty string because the stream fails at once.
std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Binary mode so the bytes land unchanged; the unnamed stream flushes and closes at the end of the
// statement, before the code under test looks at the file.
void writeAll(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// A fresh, empty folder for each test.
class InternetShortcutSaveTest : public ::testing::Test {
protected:
    // A random number in the folder name keeps concurrent runs apart; create_directories also
    // makes any missing parent.
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("pellora-shortcut-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }
    // Uses the error_code overload so a failed cleanup cannot throw out of TearDown.
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The path to save under, without ".url".
    std::string at(const std::string& name) const { return utf8(folder_) + narv::sys::separator + name; }
    // Converts the UTF-8 name through u8string so a name outside ASCII reaches the filesystem as
    // the same characters at() passes to save().
    fs::path file(const std::string& name) const { return folder_ / std::u8string(name.begin(), name.end()); }

    // Entries come in the iteration order, which is unspecified; every comparison below is against
    // an empty or one-element vector, so the order never matters.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(utf8(entry.path().filename()));
        }
        return names;
    }

    fs::path folder_;
};

} // namespace

// create() fills iconFile from the system folder, unlike withValues(), which pins it; the last
// line shows that a default-constructed shortcut has an empty url.
TEST(InternetShortcutTest, ANewShortcutPointsAtTheAddressWithUrlDllFromTheSystemFolder) {
    const std::unique_ptr<InternetShortcut> shortcut = InternetShortcut::create("abc");
    EXPECT_EQ(shortcut->url, "abc");
    EXPECT_EQ(shortcut->iconFile, narv::sys::systemFolder() + narv::sys::separator + "url.dll");
    EXPECT_EQ(shortcut->showCommand, "3");
    EXPECT_EQ(shortcut->iconIndex, "1");
    // Pointers let one loop check four different string fields for emptiness.
    for (const std::string* empty :
         {&shortcut->baseUrl, &shortcut->workingDirectory, &shortcut->modified, &shortcut->hotKey}) {
        EXPECT_EQ(*empty, "");
    }
    EXPECT_EQ(InternetShortcut().url, "");
}

// Compares the whole text at once, so a missing key, a changed order, a bare "\n" or a trailing
// line end each fails the row.
TEST_P(ShortcutTextTest, HasTheExactBytes) {
    EXPECT_EQ(GetParam().shortcut.shortcutText(), GetParam().bytes);
}

// The last argument names each instantiated test after its row's name field.
INSTANTIATE_TEST_SUITE_P(
    Rows, ShortcutTextTest,
    ::testing::Values(
        TextCase{"AnAddressGivesTenLinesWithNoFinalLineEnd", withValues("abc"),
                 "[DEFAULT]\r\nBASEURL=\r\n[InternetShortcut]\r\nURL=abc\r\nWorkingDirectory=\r\n"
                 "ShowCommand=3\r\nIconFile=C:\\Windows\\system32\\url.dll\r\nIconIndex=1\r\nModified=\r\n"
                 "HotKey="},
        TextCase{"EveryValueFollowsItsKeyWithIconFileBeforeIconIndex", everyFieldSet(),
                 "[DEFAULT]\r\nBASEURL=http://example.com/base\r\n[InternetShortcut]\r\n"
                 "URL=http://example.com/\r\nWorkingDirectory=C:\\work\r\nShowCommand=7\r\n"
                 "IconFile=C:\\icons\\app.ico\r\nIconIndex=13\r\nModified=20F06BA06D07BD014D\r\nHotKey=1601"},
        TextCase{
            "EmptyValuesLeaveTheirKeysStanding", everyFieldEmpty(),
            "[DEFAULT]\r\nBASEURL=\r\n[InternetShortcut]\r\nURL=\r\nWorkingDirectory=\r\nShowCommand=\r\n"
            "IconFile=\r\nIconIndex=\r\nModified=\r\nHotKey="},
        TextCase{"AnAddressOutsideAsciiIsWrittenAsItsUtf8Bytes", withValues("http://example.com/grüße/日本"),
                 "[DEFAULT]\r\nBASEURL=\r\n[InternetShortcut]\r\n"
                 "URL=http://example.com/gr\xc3\xbc\xc3\x9f"
                 "e/\xe6\x97\xa5\xe6\x9c\xac\r\n"
                 "WorkingDirectory=\r\nShowCommand=3\r\nIconFile=C:\\Windows\\system32\\url.dll\r\n"
                 "IconIndex=1\r\nModified=\r\nHotKey="},
        TextCase{
            "ValuesGoInWithoutTrimmingQuotingOrEscaping", withValues(" a=b;\"c\"\t%20 "),
            "[DEFAULT]\r\nBASEURL=\r\n[InternetShortcut]\r\nURL= a=b;\"c\"\t%20 \r\nWorkingDirectory=\r\n"
            "ShowCommand=3\r\nIconFile=C:\\Windows\\system32\\url.dll\r\nIconIndex=1\r\nModified=\r\n"
            "HotKey="}),
    [](const ::testing::TestParamInfo<TextCase>& row) { return std::string(row.param.name); });

// The 11 is the length of "[DEFAULT]\r\n" (9 + 2) and the 9 is the length of "\r\nHotKey=" (2 +
// 7), so the text starts with its section and ends on the empty HotKey value with no final line
// end.
TEST_F(InternetShortcutSaveTest, WritesTheTextAsItIsUnderTheNameWithUrlAppended) {
    InternetShortcut shortcut("http://example.com/home");
    shortcut.save(at("Pellora_Home"), false);
    const std::string bytes = readAll(file("Pellora_Home.url"));
    EXPECT_EQ(bytes, shortcut.shortcutText());
    EXPECT_EQ(bytes.substr(0, 11), "[DEFAULT]\r\n");
    EXPECT_EQ(bytes.substr(bytes.size() - 9), "\r\nHotKey=");
    EXPECT_EQ(entries(), std::vector<std::string>{"Pellora_Home.url"});
}

// at() passes the name as UTF-8 and entries() reads names back as UTF-8, so equality shows the
// name reached the disk unchanged, with ".url" appended.
TEST_F(InternetShortcutSaveTest, ANameOutsideAsciiIsWrittenUnderThatName) {
    InternetShortcut("http://example.com/").save(at("Grüße 日本"), false);
    EXPECT_EQ(entries(), std::vector<std::string>{"Grüße 日本.url"});
}

// Two existing files are covered: an earlier shortcut and a file that is not a shortcut at all. A
// save without overwrite changes neither and throws nothing.
TEST_F(InternetShortcutSaveTest, WithoutOverwriteAnExistingFileIsLeftUntouched) {
    InternetShortcut first("http://example.com/first");
    first.save(at("link"), false);
    InternetShortcut("http://example.com/second").save(at("link"), false);
    EXPECT_EQ(readAll(file("link.url")), first.shortcutText());

    writeAll(file("other.url"), "not a shortcut");
    InternetShortcut("http://example.com/").save(at("other"), false);
    EXPECT_EQ(readAll(file("other.url")), "not a shortcut");
}

// The old file is 10000 bytes, far longer than the new text, so any leftover tail would show in
// the read; the single entry shows no temporary file stays beside it.
TEST_F(InternetShortcutSaveTest, OverwriteReplacesALongerFileWholeAndLeavesNoTemporaryFile) {
    writeAll(file("link.url"), std::string(10000, 'x'));
    InternetShortcut shortcut("http://example.com/new");
    shortcut.save(at("link"), true);
    EXPECT_EQ(readAll(file("link.url")), shortcut.shortcutText());
    EXPECT_EQ(entries(), std::vector<std::string>{"link.url"});
}

// A folder named like the target is passed over silently without overwrite; with overwrite the
// save raises IOException and the folder still stands as the only entry.
TEST_F(InternetShortcutSaveTest, AFolderOfTheNameIsLeftAloneOrRaisesWhenOverwriting) {
    fs::create_directory(file("taken.url"));
    InternetShortcut shortcut("http://example.com/");
    shortcut.save(at("taken"), false);
    EXPECT_TRUE(fs::is_directory(file("taken.url")));

    EXPECT_THROW(shortcut.save(at("taken"), true), narv::core::IOException);
    EXPECT_TRUE(fs::is_directory(file("taken.url")));
    EXPECT_EQ(entries(), std::vector<std::string>{"taken.url"});
}

// The message must begin with the full file path: path.size() + 8 covers ".url" (4 characters) and
// " :: " (4). Both overwrite modes are tried, and the empty folder afterwards shows that the
// missing folder was not created.
TEST_F(InternetShortcutSaveTest, AMissingFolderRaisesNamingTheFile) {
    const std::string path = at("missing") + narv::sys::separator + "link";
    for (bool overwrite : {false, true}) {
        try {
            InternetShortcut("http://example.com/").save(path, overwrite);
            ADD_FAILURE() << "no exception, overwrite " << overwrite;
        } catch (const narv::core::IOException& e) {
            EXPECT_EQ(e.message().substr(0, path.size() + 8), path + ".url :: ") << e.message();
        }
    }
    EXPECT_TRUE(entries().empty());
}

// Each value carries CR, LF or both. shortcutText() itself raises, and so do both save modes, so
// the existing "link.url" keeps its bytes and "fresh.url" is never created.
TEST_F(InternetShortcutSaveTest, ALineBreakInAValueIsRejectedAndNothingIsWritten) {
    InternetShortcut good("http://example.com/");
    good.save(at("link"), false);
    const std::string before = readAll(file("link.url"));

    // A pointer to member lets one table aim each value at a different string field of the
    // shortcut.
    struct Injection {
        std::string InternetShortcut::*field;
        std::string value;
    };
    const Injection injections[] = {
        {&InternetShortcut::url, "http://example.com/\r\nIconFile=\\\\evil\\share\\x.ico"},
        {&InternetShortcut::url, "http://example.com/\n[InternetShortcut]"},
        {&InternetShortcut::url, "http://example.com/\r"},
        {&InternetShortcut::baseUrl, "\nURL=file:///C:/evil.exe"},
        {&InternetShortcut::hotKey, "1601\r\n"},
    };
    for (const Injection& injection : injections) {
        SCOPED_TRACE(injection.value);
        InternetShortcut bad("http://example.com/");
        bad.*injection.field = injection.value;
        EXPECT_THROW(bad.shortcutText(), narv::core::IllegalArgumentException);
        EXPECT_THROW(bad.save(at("link"), true), narv::core::IllegalArgumentException);
        EXPECT_THROW(bad.save(at("fresh"), false), narv::core::IllegalArgumentException);
    }
    // Compared with the bytes read before the loop, showing that the overwriting save attempts
    // wrote nothing.
    EXPECT_EQ(readAll(file("link.url")), before);
    EXPECT_EQ(entries(), std::vector<std::string>{"link.url"});
}
