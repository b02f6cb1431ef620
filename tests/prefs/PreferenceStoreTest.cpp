/*
 * Tests PreferenceStore's text format and its file handling. The static serialize and parse are
 * checked as a pair: table rows fix the exact escaped line for each value, a seeded random run
 * mixes every special character, and parse cases cover rules that only the reader applies. The
 * file tests build a store over a path in a temporary tree, then set defaults and values, call
 * save or load, and inspect the file's bytes, its lstat data and the folder's entries. Order
 * matters: a load that fails on an entry that exists blocks every later save until a later load
 * succeeds.
 */
#include "prefs/PreferenceStore.h"

#include "narv/core/Exception.h"
#include "support/FileSizeLimit.h"
#include "support/TempTree.h"
#include "support/Watchdog.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>

using prefs::PreferenceStore;
using Values = std::map<std::string, std::string>;

namespace {

// One row: name becomes the test's name, value is what is stored, and written is the text between
// "key=" and the line end.
struct RoundTrip {
    const char* name;
    std::string value;
    std::string written; // the line as it lies in the file
};

// Prints only the row's name, so a failing row is named rather than dumped as raw bytes.
std::ostream& operator<<(std::ostream& out, const RoundTrip& row) {
    return out << row.name;
}

class PropertiesRoundTripTest : public testing::TestWithParam<RoundTrip> {};

TEST_P(PropertiesRoundTripTest, IsWrittenEscapedAndReadBackUnchanged) {
    const RoundTrip& row = GetParam();
    const std::string text = PreferenceStore::serialize({{"key", row.value}});
    EXPECT_EQ(text, "key=" + row.written + "\n");
    EXPECT_EQ(PreferenceStore::parse(text), (Values{{"key", row.value}}));
}

INSTANTIATE_TEST_SUITE_P(
    Values, PropertiesRoundTripTest,
    testing::Values(RoundTrip{"APlainWordIsWrittenAsItIs", "*syntax.txt", "*syntax.txt"},
                    RoundTrip{"ADriveColonAndBackslashesAreEscaped", "C:\\Users\\me\\Docs",
                              "C\\:\\\\Users\\\\me\\\\Docs"},
                    RoundTrip{"TabLineFeedAndCarriageReturnBecomeLetters", "a\tb\nc\rd", "a\\tb\\nc\\rd"},
                    RoundTrip{"ATrailingBackslashIsNotTakenForAContinuation", "folder\\", "folder\\\\"},
                    RoundTrip{"ABackslashBeforeALetterStaysABackslash", "\\t is not a tab",
                              "\\\\t is not a tab"},
                    RoundTrip{"AnEqualsSignInTheValueIsKept", "a=b=c", "a=b=c"},
                    RoundTrip{"AHashInTheValueIsNoComment", "#1 <5", "#1 <5"},
                    RoundTrip{"BlanksInsideTheValueStay", "My Documents/a  b", "My Documents/a  b"},
                    RoundTrip{"UnicodeTextPassesUnchanged",
                              "Gr\xC3\xBC\xC3\x9F"
                              "e \xE2\x82\xAC",
                              "Gr\xC3\xBC\xC3\x9F"
                              "e \xE2\x82\xAC"},
                    RoundTrip{"BytesThatAreNotUtf8PassUnchanged", "\xFF\xFE\x80x\xC3", "\xFF\xFE\x80x\xC3"},
                    RoundTrip{"AnEmptyValueStaysEmpty", "", ""},
                    RoundTrip{"BlanksAtBothEndsAreEscapedOnceEach", "  out  ", "\\  out \\ "},
                    RoundTrip{"AValueOfOneBlankIsKept", " ", "\\ "},
                    RoundTrip{"FormFeedAndVerticalTabAtTheEndsAreEscaped", "\fx\v", "\\\fx\\\v"},
                    RoundTrip{"ABackslashBeforeATrailingBlankStaysABackslash", "a\\ ", "a\\\\\\ "},
                    RoundTrip{"TabsAndLineEndsAtTheEndsAreWrittenAsLettersOnly", "\tx\n", "\\tx\\n"}),
    [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.name); });

// A fixed seed makes every run draw the same 20000 values, so a failure repeats. ASSERT stops at
// the first failure, and PrintToString shows its bytes escaped.
TEST(PropertiesTest, AnyValueOfTrickyCharactersSurvivesARoundTrip) {
    // Every character the writer or the reader treats specially, at every
    // place of short values, blanks at the ends included.
    const std::string alphabet("x \t\n\r\f\v\\:=#!\0", 12);
    std::mt19937 random(14);
    for (int round = 0; round < 20000; ++round) {
        // Lengths run from 0 to 5, so empty values and values made only of special characters both
        // occur.
        std::string value(random() % 6, ' ');
        for (char& c : value) {
            c = alphabet[random() % alphabet.size()];
        }
        const Values values{{"key", value}};
        ASSERT_EQ(PreferenceStore::parse(PreferenceStore::serialize(values)), values)
            << testing::PrintToString(value);
    }
}

struct ParseCase {
    const char* name;
    std::string text;
    Values expected;
};

std::ostream& operator<<(std::ostream& out, const ParseCase& row) {
    return out << row.name;
}

class PropertiesParseTest : public testing::TestWithParam<ParseCase> {};

// The whole map must match, so an extra key or a leftover empty key fails too.
TEST_P(PropertiesParseTest, GivesTheEntries) {
    EXPECT_EQ(PreferenceStore::parse(GetParam().text), GetParam().expected);
}

// Reader-only rules. The first unescaped '=' splits ("a\=b=c=d" gives key "a=b", value "c=d"). An
// odd run of trailing backslashes joins the next line with its leading blanks dropped ("one\" then
// "   two" gives "onetwo"), and an even run does not. A byte order mark is skipped only at the
// very start of the text.
INSTANTIATE_TEST_SUITE_P(
    Lines, PropertiesParseTest,
    testing::Values(
        ParseCase{"CrlfLineEndsReadAsLineFeeds", "a=1\r\nb=2\r\n", {{"a", "1"}, {"b", "2"}}},
        ParseCase{"BlanksAroundKeyAndValueAreTrimmed", "  a \t=  one two \f\n", {{"a", "one two"}}},
        ParseCase{"EmptyAndCommentLinesAreSkipped", "\n# a=1\n   #b=2\n\t\nc=3\n", {{"c", "3"}}},
        ParseCase{"ALineWithoutEqualsIsSkippedAndTheRestStillRead",
                  "sourceDirectory\nfileNameFilter=*.md\n",
                  {{"fileNameFilter", "*.md"}}},
        ParseCase{"AnUnescapedTrailingBackslashJoinsTheNextLine",
                  "a=one\\\n   two\nb=3\n",
                  {{"a", "onetwo"}, {"b", "3"}}},
        ParseCase{"AContinuationLineMayBeginWithAHash", "a=x\\\n#y\n", {{"a", "x#y"}}},
        ParseCase{"AnEscapedTrailingBackslashEndsTheLine", "a=x\\\\\nb=y\n", {{"a", "x\\"}, {"b", "y"}}},
        ParseCase{"ATrailingBackslashAtTheEndOfTheFileIsDropped", "a=1\nb=x\\", {{"a", "1"}, {"b", "x"}}},
        ParseCase{"ATrailingBackslashBeforeTheLastLineEndIsDropped", "b=x\\\n", {{"b", "x"}}},
        ParseCase{"TheFirstUnescapedEqualsSignSplits", "a\\=b=c=d\n", {{"a=b", "c=d"}}},
        ParseCase{"EscapedLettersGiveTabReturnAndLineFeed", "a=1\\t2\\r3\\n4\n", {{"a", "1\t2\r3\n4"}}},
        ParseCase{"AnyOtherEscapedCharacterStandsForItself", "a=\\q\\:\\#\\\\\n", {{"a", "q:#\\"}}},
        ParseCase{"AnUnescapedColonIsPartOfTheValue", "a=C:/x\n", {{"a", "C:/x"}}},
        ParseCase{
            "AnEscapedBlankAtTheEndIsKeptAndContinuesNothing", "a=x\\ \nb=y\n", {{"a", "x "}, {"b", "y"}}},
        ParseCase{"AnEscapedTabSurvivesTheTrimming", "a=\\tx\n", {{"a", "\tx"}}},
        ParseCase{"TheLastOfTwoEqualKeysWins", "a=1\na=2\n", {{"a", "2"}}},
        ParseCase{"AnEmptyTextGivesNoEntries", "", {}},
        ParseCase{"AByteOrderMarkAtTheStartIsNoPartOfTheFirstKey",
                  "\xEF\xBB\xBF"
                  "destinationDirectory=/out\nb=2\n",
                  {{"destinationDirectory", "/out"}, {"b", "2"}}},
        ParseCase{"AByteOrderMarkAnywhereElseIsText",
                  "a=\xEF\xBB\xBF\n\xEF\xBB\xBF"
                  "b=2\n",
                  {{"a", "\xEF\xBB\xBF"},
                   {"\xEF\xBB\xBF"
                    "b",
                    "2"}}}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// tree is declared before path, so the temporary folder exists when path is built from it.
class PreferenceStoreFileTest : public testing::Test {
protected:
    support::TempTree tree;
    std::string path = tree.path("Markdown.config");
};

// Defaults alone are never written, yet save still creates the file, which is left empty.
TEST_F(PreferenceStoreFileTest, AnUntouchedStoreWritesAnEmptyFile) {
    PreferenceStore store(path);
    store.setDefault("fileNameFilter", std::string("*syntax.txt"));
    store.setDefault("mkdToc", true);
    store.save();
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(support::TempTree::read(path), "");
}

// Entries are written sorted by key, with booleans as "true" or "false". mkdNoimage has no default
// set, and false still counts as its default, so it is left out.
TEST_F(PreferenceStoreFileTest, OnlySetValuesAreWrittenAndAValueEqualToItsDefaultLeavesTheFile) {
    PreferenceStore store(path);
    store.setDefault("fileNameFilter", std::string("*syntax.txt"));
    store.setDefault("mkdToc", true);
    store.setValue("fileNameFilter", std::string("*.md"));
    store.setValue("mkdToc", false);
    store.setValue("mkdNolinks", true);
    store.setValue("mkdNoimage", false); // off is its default: nothing to write
    store.save();
    EXPECT_EQ(support::TempTree::read(path), "fileNameFilter=*.md\nmkdNolinks=true\nmkdToc=false\n");

    // Setting a value back to its default removes its line, and that counts as a change to save.
    store.setValue("fileNameFilter", std::string("*syntax.txt"));
    store.setToDefault("mkdToc");
    EXPECT_TRUE(store.isDefault("fileNameFilter"));
    EXPECT_TRUE(store.needsSaving());
    store.save();
    EXPECT_EQ(support::TempTree::read(path), "mkdNolinks=true\n");
}

// Setting the value a key already has, or resetting a key that was never set, leaves needsSaving
// false. After a save, repeating the saved value leaves it false as well.
TEST_F(PreferenceStoreFileTest, NeedsSavingOnlyAfterARealChange) {
    PreferenceStore store(path);
    store.setDefault("mkdToc", true);
    store.setValue("mkdToc", true);
    store.setToDefault("sourceDirectory");
    EXPECT_FALSE(store.needsSaving());
    store.setValue("sourceDirectory", std::string("/x"));
    EXPECT_TRUE(store.needsSaving());
    store.save();
    EXPECT_FALSE(store.needsSaving());
    store.setValue("sourceDirectory", std::string("/x"));
    EXPECT_FALSE(store.needsSaving());
}

// After trimming, only the exact text "true" reads as on: "TRUE" and "yes" are off, and so is a
// missing key. A missing string reads "" while contains stays false.
TEST_F(PreferenceStoreFileTest, MissingKeysReadEmptyAndOffAndOnlyLowerCaseTrueIsOn) {
    tree.file("Markdown.config", "mkdNolinks=TRUE\nmkdNoimage=true\nmkdCdata= true \nmkdStrict=yes\n");
    PreferenceStore store(path);
    store.load();
    EXPECT_FALSE(store.getBoolean("mkdNolinks"));
    EXPECT_TRUE(store.getBoolean("mkdNoimage"));
    EXPECT_TRUE(store.getBoolean("mkdCdata")); // the reader trims the value
    EXPECT_FALSE(store.getBoolean("mkdStrict"));
    EXPECT_FALSE(store.getBoolean("mkdTabstop"));
    EXPECT_EQ(store.getString("sourceDirectory"), "");
    EXPECT_FALSE(store.contains("sourceDirectory"));
}

// The colon and every backslash are escaped, the inner blank is not. The doubled trailing
// backslash keeps the line from joining the next one.
TEST_F(PreferenceStoreFileTest, ADriveColonPathSurvivesASaveAndALoad) {
    const std::string folder = "C:\\Users\\Ann Lee\\My Documents\\";
    PreferenceStore store(path);
    store.setValue("sourceDirectory", folder);
    store.save();
    EXPECT_EQ(support::TempTree::read(path),
              "sourceDirectory=C\\:\\\\Users\\\\Ann Lee\\\\My Documents\\\\\n");
    PreferenceStore reread(path);
    reread.load();
    EXPECT_EQ(reread.getString("sourceDirectory"), folder);
}

// Blanks at either end reach the file escaped, so the reader's trimming does not remove them.
TEST_F(PreferenceStoreFileTest, AFolderWithBlanksAroundItsNameSurvivesASaveAndALoad) {
    PreferenceStore store(path);
    store.setValue("destinationDirectory", std::string("/home/ann/out "));
    store.setValue("sourceDirectory", std::string(" in"));
    store.save();
    PreferenceStore reread(path);
    reread.load();
    EXPECT_EQ(reread.getString("destinationDirectory"), "/home/ann/out ");
    EXPECT_EQ(reread.getString("sourceDirectory"), " in");
}

// The value is 10 MiB with a special character every 4099 bytes. Even with those escapes, the file
// stays far below the 2^24 + 1 bytes refused further down.
TEST_F(PreferenceStoreFileTest, ATenMegabyteValueSurvivesASaveAndALoad) {
    std::string value(10 * 1024 * 1024, 'x');
    for (std::size_t i = 0; i < value.size(); i += 4099) {
        // The six characters cycle by i % 6: i = 0 gives a backslash, and i = 4099 gives 4099 % 6
        // = 1, a colon.
        value[i] = "\\:\t\n\r="[i % 6];
    }
    PreferenceStore store(path);
    store.setValue("big", value);
    store.save();
    PreferenceStore reread(path);
    reread.load();
    // EXPECT_TRUE on == keeps a failure from printing two 10 MiB strings.
    EXPECT_TRUE(reread.getString("big") == value);
}

// Load merges: it adds the file's entries, keeps keys set before that the file lacks, and marks
// the store as saved.
TEST_F(PreferenceStoreFileTest, LoadingAddsTheFilesEntriesAndClearsNeedsSaving) {
    tree.file("Markdown.config", "a=from file\n");
    PreferenceStore store(path);
    store.setValue("b", std::string("set before"));
    store.load();
    EXPECT_EQ(store.getString("a"), "from file");
    EXPECT_EQ(store.getString("b"), "set before");
    EXPECT_FALSE(store.needsSaving());
}

TEST_F(PreferenceStoreFileTest, AMissingFileRaisesWithThePathAndTheSystemsReason) {
    PreferenceStore store(path);
    try {
        store.load();
        FAIL() << "no exception";
    } catch (const narv::core::IOException& e) {
        // rfind at position 0 tests that the message starts with the path and " :: ". The size
        // check requires a reason after it.
        EXPECT_EQ(e.message().rfind(path + " :: ", 0), 0u) << e.message();
        EXPECT_GT(e.message().size(), path.size() + 4);
    }
}

TEST_F(PreferenceStoreFileTest, AFileThatCannotBeReadRaisesAndLeavesTheStoreAsItWas) {
    // A folder stands where the file should be.
    tree.folder("Markdown.config"); // opens, but reading fails
    PreferenceStore store(path);
    store.setValue("a", std::string("kept"));
    EXPECT_THROW(store.load(), narv::core::IOException);
    EXPECT_EQ(store.getString("a"), "kept");
}

// A missing file is no read failure that blocks saving: the next save creates it.
TEST_F(PreferenceStoreFileTest, AMissingFileIsCreatedByTheNextSave) {
    PreferenceStore store(path);
    EXPECT_THROW(store.load(), narv::core::IOException);
    store.setValue("a", std::string("1"));
    store.save();
    EXPECT_EQ(support::TempTree::read(path), "a=1\n");
}

// Three entries that exist yet cannot be read. For each one, load and save must both raise, the
// store must still need saving, and the entry must be untouched.
TEST_F(PreferenceStoreFileTest, AFileThatExistsButCouldNotBeReadIsNeverWrittenOver) {
    struct Case {
        const char* name;
        std::function<void()> layOut;
    };
    const Case cases[] = {
        {"a folder in its place", [&] { tree.folder("Markdown.config"); }},
        {"a FIFO in its place", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
        {"a file larger than any settings file",
         [&] { std::filesystem::resize_file(tree.file("Markdown.config", "a=mine\n"), (1 << 24) + 1); }},
    };
    const support::Watchdog watchdog(60);
    for (const auto& c : cases) {
        // Clears the previous case's entry, since a folder or FIFO cannot simply be overwritten by
        // the next layout.
        std::filesystem::remove_all(path);
        c.layOut();
        struct stat before {};
        // lstat, not stat, so the entry itself is compared rather than anything it leads to.
        ASSERT_EQ(::lstat(path.c_str(), &before), 0) << c.name;
        PreferenceStore store(path);
        EXPECT_THROW(store.load(), narv::core::IOException) << c.name;
        store.setValue("a", std::string("session"));
        try {
            store.save();
            ADD_FAILURE() << c.name << ": saved";
        } catch (const narv::core::IOException& e) {
            EXPECT_EQ(e.message(),
                      path + " :: could not be read at start, so it is kept as it was; the settings "
                             "of this run are not saved")
                << c.name;
        }
        EXPECT_TRUE(store.needsSaving()) << c.name;
        struct stat after {};
        ASSERT_EQ(::lstat(path.c_str(), &after), 0) << c.name;
        // An unchanged inode, mode, size and modification nanoseconds show the entry was neither
        // replaced nor written.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(after.st_size, before.st_size) << c.name;
        EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.name;
        // A single entry in the folder means no temporary file was left beside it.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.root()), {}), 1) << c.name;
    }
}

// A later load that succeeds lifts the block, and the save then writes the file's a=1 merged with
// the new b=2.
TEST_F(PreferenceStoreFileTest, AFileReadOnALaterLoadIsSavedAgain) {
    tree.folder("Markdown.config");
    PreferenceStore store(path);
    EXPECT_THROW(store.load(), narv::core::IOException);
    std::filesystem::remove(path);
    tree.file("Markdown.config", "a=1\n");
    store.load();
    store.setValue("b", std::string("2"));
    store.save();
    EXPECT_EQ(support::TempTree::read(path), "a=1\nb=2\n");
}

// A FIFO with no writer, and a link to the endless /dev/zero, must both be refused on load rather
// than read.
TEST_F(PreferenceStoreFileTest, ASettingsFileThatIsNoRegularFileIsRefusedWithoutWaiting) {
    const support::Watchdog watchdog(20);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    PreferenceStore fifo(path);
    EXPECT_THROW(fifo.load(), narv::core::IOException);
    std::filesystem::remove(path);
    std::filesystem::create_symlink("/dev/zero", path);
    PreferenceStore zero(path);
    EXPECT_THROW(zero.load(), narv::core::IOException);
}

// Saving through a symbolic link writes the target and keeps the link. Exactly one entry in "real"
// shows no temporary file stayed next to the target.
TEST_F(PreferenceStoreFileTest, ASettingsFileThatIsALinkStaysALinkAndItsTargetIsSaved) {
    tree.file("real/Markdown.config", "a=old\n");
    std::filesystem::create_symlink("real/Markdown.config", path);
    PreferenceStore store(path);
    store.load();
    store.setValue("a", std::string("new"));
    store.save();
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    EXPECT_EQ(support::TempTree::read(tree.path("real/Markdown.config")), "a=new\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.path("real")), {}), 1);
}

TEST_F(PreferenceStoreFileTest, AFailedSaveRaisesAndLeavesThePreviousFileWhole) {
    tree.file("Markdown.config", "sourceDirectory=/old\n");
    PreferenceStore store(path);
    store.setValue("sourceDirectory", std::string("/new"));
    try {
        // The limit lives only inside the try block, so it is gone again before the handler runs
        // and before the file is read back.
        const support::FileSizeLimit diskFull(4);
        store.save();
        FAIL() << "no exception";
    } catch (const narv::core::IOException& e) {
        EXPECT_EQ(e.message().rfind(path + " :: ", 0), 0u) << e.message();
    }
    // The old bytes are whole and needsSaving stays true, so a later save can still write the
    // change.
    EXPECT_EQ(support::TempTree::read(path), "sourceDirectory=/old\n");
    EXPECT_TRUE(store.needsSaving());
}

// A save must not create missing parent folders.
TEST_F(PreferenceStoreFileTest, SavingIntoAFolderThatIsGoneRaises) {
    PreferenceStore store(tree.path("gone/Markdown.config"));
    store.setValue("a", std::string("1"));
    EXPECT_THROW(store.save(), narv::core::IOException);
    EXPECT_FALSE(std::filesystem::exists(tree.path("gone")));
}

// A shorter text must not leave the tail of the longer old content, and no temporary file may
// remain.
TEST_F(PreferenceStoreFileTest, SavingReplacesTheFileAndLeavesNoTemporaryBehind) {
    tree.file("Markdown.config", "a=a much longer old content than the new one\n");
    PreferenceStore store(path);
    store.setValue("a", std::string("1"));
    store.save();
    EXPECT_EQ(support::TempTree::read(path), "a=1\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.root()), {}), 1);
}

} // namespace
