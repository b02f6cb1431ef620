// The settings module's start and end on a data folder of the test's own.
#include "markdown/config/Config.h"
#include "narv/core/Exception.h"
#include "narv/sys/LogFile.h"
#include "narv/sys/SpecialPath.h"
#include "support/FileSizeLimit.h"
#include "support/TempTree.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <regex>
#include <spdlog/logger.h>
#include <sys/stat.h>

namespace config = markdown::config;
namespace fs = std::filesystem;

namespace {

// Points XDG_DATA_HOME at a temporary tree for each test, so the settings module creates its data
// folder, settings file and log there; the earlier value is put back afterwards.
class SettingsModuleTest : public testing::Test {
protected:
    void SetUp() override {
        // An optional keeps the old value, so TearDown can tell a variable that was unset from one
        // that was set, and unset it again.
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            previousHome = old;
        }
        setenv("XDG_DATA_HOME", home.root().c_str(), 1);
    }

    void TearDown() override {
        // A module still running is closed before the environment is restored, so its log and
        // settings are written in this test's tree.
        if (started) {
            stop();
        }
        if (previousHome) {
            setenv("XDG_DATA_HOME", previousHome->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_HOME");
        }
    }

    // Runs the module start; returns what it wrote to standard output.
    std::string start() {
        testing::internal::CaptureStdout();
        try {
            config::initSettingsModule();
        } catch (...) {
            // Reading the captured text ends the capture before the exception is rethrown.
            testing::internal::GetCapturedStdout();
            started = true; // an aborted start may have opened the log
            throw;
        }
        started = true;
        return testing::internal::GetCapturedStdout();
    }

    std::string stop() {
        // Cleared before the close, so TearDown does not close a second time if the close throws.
        started = false;
        testing::internal::CaptureStdout();
        // saved keeps what closeSettingsModule returned; the tests read it as whether the settings
        // file was written.
        saved = config::closeSettingsModule();
        return testing::internal::GetCapturedStdout();
    }

    // Lays out the settings file before the start.
    void settingsFile(const std::string& text) { home.file("Quenby/Pellora-Markdown/Markdown.config", text); }
    void logOfSize(std::size_t bytes) {
        home.file("Quenby/Pellora-Markdown/log.txt", std::string(bytes, 'x'));
    }
    std::string dataPath(const std::string& name) const {
        return home.path("Quenby/Pellora-Markdown/" + name);
    }

    support::TempTree home;
    std::optional<std::string> previousHome;
    bool started = false;
    bool saved = false; // what the last module end gave
};

TEST_F(SettingsModuleTest, ThePathsLieInTheMakersFolderUnderTheDataFolder) {
    const std::string folder = home.root() + "/Quenby/Pellora-Markdown/";
    // The data folder path ends in a separator, and the settings file and the log lie directly
    // inside it.
    EXPECT_EQ(config::dataFolder(), folder);
    EXPECT_EQ(config::configPath(), folder + "Markdown.config");
    EXPECT_EQ(config::logPath(), folder + "log.txt");
}

TEST_F(SettingsModuleTest, AFirstStartSaysSoUsesTheDefaultsAndLeavesAnEmptySettingsFile) {
    const std::string out = start();
    // With no settings file, the start prints one CR LF line with the path and the system's error
    // text. It still creates the data folder and the log.
    EXPECT_EQ(out, "config. load catch " + dataPath("Markdown.config") + " :: No such file or directory\r\n");
    EXPECT_TRUE(fs::is_directory(dataPath("")));
    EXPECT_TRUE(fs::is_regular_file(dataPath("log.txt")));

    config::Config& settings = config::config();
    const std::string program = narv::sys::programFolder();
    // Both default directories are the program folder with its trailing separator cut off. The
    // template path is joined straight onto the folder, separator and all.
    EXPECT_EQ(settings.sourceDirectory(), program.substr(0, program.size() - 1));
    EXPECT_EQ(settings.destinationDirectory(), program.substr(0, program.size() - 1));
    EXPECT_EQ(settings.fileNameFilter(), "*syntax.txt");
    EXPECT_EQ(settings.timeModifiedFilter(), "all");
    EXPECT_EQ(settings.templateFile(), program + "templates/default.html");
    EXPECT_TRUE(settings.mkdToc());
    EXPECT_FALSE(settings.mkdNolinks());
    // 0x1000 is the mkdToc bit, the one switch that is on by default.
    EXPECT_EQ(settings.flagMask(), 0x1000u);

    EXPECT_EQ(stop(), "");
    EXPECT_TRUE(saved);
    EXPECT_TRUE(fs::exists(dataPath("Markdown.config")));
    // Closing writes the settings file even with nothing changed; with only defaults it is empty.
    EXPECT_EQ(fs::file_size(dataPath("Markdown.config")), 0u);
}

TEST_F(SettingsModuleTest, StoredSwitchesAndFiltersAreReadAsTheUserLeftThem) {
    // In the file, \t is read as a tab before the value is trimmed. Only lowercase true turns a
    // switch on, so TRUE leaves mkdNolinks off. A line with no '=' is skipped, so sourceDirectory
    // keeps its default.
    settingsFile("mkdToc=false\n"
                 "fileNameFilter=  *.md|*.txt  \n"
                 "timeModifiedFilter=\\t<60\\t\n"
                 "mkdNolinks=TRUE\n"
                 "mkdNohtml=true\n"
                 "sourceDirectory\n" // no '=': skipped
                 "destinationDirectory=/out\n");
    // A file that exists and can be read gives no output at start.
    EXPECT_EQ(start(), "");
    config::Config& settings = config::config();
    EXPECT_FALSE(settings.mkdToc());
    EXPECT_FALSE(settings.mkdNolinks());
    // With mkdToc off, the mkdNohtml bit is the only one set.
    EXPECT_EQ(settings.flagMask(), config::mkdNohtmlBit);
    EXPECT_EQ(settings.fileNameFilter(), "*.md|*.txt");
    EXPECT_EQ(settings.timeModifiedFilter(), "<60");
    EXPECT_EQ(settings.destinationDirectory(), "/out");
    EXPECT_EQ(settings.sourceDirectory(), settings.defaultSourceDirectory());
}

TEST_F(SettingsModuleTest, DirectoriesComeBackAsStoredAndTheOtherTextsTrimmed) {
    start();
    prefs::PreferenceStore& store = config::config().getStore();
    // Directories come back with their blanks exactly as set. The template and the filter lose
    // leading and trailing whitespace, including CR, LF, vertical tab and form feed.
    store.setValue("sourceDirectory", std::string(" /home/ann/notes \t"));
    store.setValue("destinationDirectory", std::string("\t/home/ann/html "));
    store.setValue("templateFile", std::string("  /home/ann/page.html\r\n"));
    store.setValue("fileNameFilter", std::string("\v*.md\f"));
    EXPECT_EQ(config::config().sourceDirectory(), " /home/ann/notes \t");
    EXPECT_EQ(config::config().destinationDirectory(), "\t/home/ann/html ");
    EXPECT_EQ(config::config().templateFile(), "/home/ann/page.html");
    EXPECT_EQ(config::config().fileNameFilter(), "*.md");
}

TEST_F(SettingsModuleTest, CommittedValuesReachTheFileAtTheEndAndComeBackUnchanged) {
    start();
    const std::string windowsFolder = "C:\\Users\\Ann\\My Notes";
    // The file written at the end escapes the backslashes and the colon. It holds only the two
    // changed keys, and not in the order they were set.
    config::config().getStore().setValue("sourceDirectory", windowsFolder);
    config::config().getStore().setValue("mkdToc", false);
    stop();
    EXPECT_EQ(support::TempTree::read(dataPath("Markdown.config")),
              "mkdToc=false\nsourceDirectory=C\\:\\\\Users\\\\Ann\\\\My Notes\n");

    // The second start finds the file, so it prints nothing, and the escaped folder reads back
    // unchanged.
    EXPECT_EQ(start(), "");
    EXPECT_EQ(config::config().sourceDirectory(), windowsFolder);
    EXPECT_FALSE(config::config().mkdToc());
}

// A switch's settings key and the bit it must set in flagMask.
struct SwitchRow {
    const char* key;
    std::uint32_t bit;
};

// Names each parameter by its key in gtest's output.
std::ostream& operator<<(std::ostream& out, const SwitchRow& row) {
    return out << row.key;
}

class FlagMaskTest : public SettingsModuleTest, public testing::WithParamInterface<SwitchRow> {};

TEST_P(FlagMaskTest, EachSwitchSetsItsOwnBitOfTheFlagWord) {
    // mkdToc=false comes first and clears the default bit, so only the row's bit remains. For the
    // mkdToc row, the later mkdToc=true line wins and gives 0x1000.
    settingsFile("mkdToc=false\n" + std::string(GetParam().key) + "=true\n");
    start();
    EXPECT_EQ(config::config().flagMask(), GetParam().bit);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, FlagMaskTest,
    testing::Values(SwitchRow{"mkdNolinks", 0x1}, SwitchRow{"mkdNoimage", 0x2}, SwitchRow{"mkdNopants", 0x4},
                    SwitchRow{"mkdNohtml", 0x8}, SwitchRow{"mkdStrict", 0x10}, SwitchRow{"mkdTagtext", 0x20},
                    SwitchRow{"mkdNoExt", 0x40}, SwitchRow{"mkdCdata", 0x80}, SwitchRow{"mkdNoheader", 0x100},
                    SwitchRow{"mkdTabstop", 0x200}, SwitchRow{"mkdToc", 0x1000}),
    [](const testing::TestParamInfo<SwitchRow>& info) { return std::string(info.param.key); });

TEST_F(SettingsModuleTest, AllSwitchesOnGiveElevenBitsAndNoOther) {
    // The ten switches other than mkdToc give 0x3FF. mkdToc stays on by default and adds 0x1000,
    // which makes 0x13FF: eleven bits.
    settingsFile("mkdNolinks=true\nmkdNoimage=true\nmkdNopants=true\nmkdNohtml=true\nmkdStrict=true\n"
                 "mkdTagtext=true\nmkdNoExt=true\nmkdCdata=true\nmkdNoheader=true\nmkdTabstop=true\n");
    start();
    EXPECT_EQ(config::config().flagMask(), 0x13FFu);
}

TEST_F(SettingsModuleTest, ALogOneByteOverTheLimitIsDeletedAtStart) {
    // 512001 bytes is one over the log limit, so the start deletes the file. The log then holds
    // only the new line, well under 100 bytes.
    logOfSize(512001);
    start();
    config::logger().info(std::string("new run"));
    const std::string log = support::TempTree::read(dataPath("log.txt"));
    EXPECT_TRUE(log.ends_with(" Info   markdown - new run\r\n")) << log;
    EXPECT_LT(log.size(), 100u);
}

TEST_F(SettingsModuleTest, ALogOfExactlyTheLimitStaysAndIsAppendedTo) {
    logOfSize(512000);
    start();
    config::logger().info(std::string("new run"));
    const std::string log = support::TempTree::read(dataPath("log.txt"));
    // At exactly 512000 bytes the old content stays whole, and the new line follows its last byte.
    EXPECT_EQ(log.find_first_not_of('x'), 512000u);
    EXPECT_TRUE(log.ends_with(" Info   markdown - new run\r\n"));
}

TEST_F(SettingsModuleTest, EntriesAreLoggedWordForWordAtInfoAndAboveInTheLineLayout) {
    start();
    // Braces, percent signs and a backslash must reach the file unchanged, which shows the message
    // is never used as a format string.
    const std::string tricky = "Fond Nothing in {} 100% {0} %s %n \\x";
    config::logger().info(tricky);
    config::logger().log(spdlog::level::err, std::string("onConvert catch Exception {:x}"));
    // Trace and debug are below info and are not written, so the regex allows exactly the two
    // lines.
    config::logger().trace(std::string("dropped"));
    config::logger().debug(std::string("dropped too"));
    const std::string log = support::TempTree::read(dataPath("log.txt"));
    const std::string stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3})";
    const std::regex expected(stamp + R"( Info   markdown - Fond Nothing in \{\} 100% \{0\} %s %n \\x\r\n)" +
                              stamp + R"( Error  markdown - onConvert catch Exception \{:x\}\r\n)");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

TEST_F(SettingsModuleTest, NothingReachesTheLogAfterTheModuleEnds) {
    start();
    config::logger().info(std::string("during"));
    stop();
    // The logger still accepts calls after the end, but none of them reaches the file.
    config::logger().info(std::string("after"));
    const std::string log = support::TempTree::read(dataPath("log.txt"));
    EXPECT_NE(log.find("during"), std::string::npos);
    EXPECT_EQ(log.find("after"), std::string::npos);
}

TEST_F(SettingsModuleTest, AnUnreadableSettingsFileIsReportedAndTheDefaultsApply) {
    // A folder in place of the settings file makes the load fail with the system's text, and the
    // defaults stay in force.
    home.folder("Quenby/Pellora-Markdown/Markdown.config");
    EXPECT_EQ(start(), "config. load catch " + dataPath("Markdown.config") + " :: Is a directory\r\n");
    EXPECT_EQ(config::config().fileNameFilter(), "*syntax.txt");
    config::config().getStore().setValue("mkdCdata", true);
    const std::string out = stop();
    // The save fails too. Only the prefix and the CR LF ending are checked, because the system's
    // text after the :: is not fixed here.
    EXPECT_EQ(out.rfind("config. save catch " + dataPath("Markdown.config") + " :: ", 0), 0u) << out;
    EXPECT_TRUE(out.ends_with("\r\n"));
    // The folder in the settings file's place is left as it was.
    EXPECT_TRUE(fs::is_directory(dataPath("Markdown.config")));
}

TEST_F(SettingsModuleTest, AFailedSaveAtTheEndIsLoggedAndLeavesThePreviousFileWhole) {
    settingsFile("mkdToc=false\n");
    start();
    // A path of 4001 characters makes the settings to be saved larger than the 1024-byte limit set
    // below.
    config::config().getStore().setValue("sourceDirectory", "/" + std::string(4000, 's'));
    std::string out;
    {
        // Room for the captured output and the log's line, not the file.
        const support::FileSizeLimit diskFull(1024);
        // The close runs while the limit is in place; its failure goes both to standard output and
        // to the log at error level.
        out = stop();
    }
    const std::string line = "config. save catch " + dataPath("Markdown.config") + " :: File too large";
    EXPECT_EQ(out, line + "\r\n");
    EXPECT_FALSE(saved);
    EXPECT_TRUE(
        support::TempTree::read(dataPath("log.txt")).ends_with(" Error  markdown - " + line + "\r\n"));
    // The settings file keeps its earlier content, so a failed save does not leave it half
    // written.
    EXPECT_EQ(support::TempTree::read(dataPath("Markdown.config")), "mkdToc=false\n");
}

TEST_F(SettingsModuleTest, ASettingsFileThatCouldNotBeReadIsKeptAndTheOutputAndTheLogSaySo) {
    // Each case puts something the load cannot read in place of the settings file; reason is the
    // text the load reports for it.
    struct Case {
        const char* name;
        std::function<void()> layOut;
        std::string reason; // of the failed load
    };
    const Case cases[] = {
        {"a file larger than any settings file",
         [&] {
             settingsFile("mkdToc=false\n");
             // One byte over 16777216 (1 << 24) makes the file larger than any settings file the
             // load accepts.
             fs::resize_file(dataPath("Markdown.config"), (1 << 24) + 1);
         },
         "is larger than 16777216 bytes"},
        {"a FIFO in its place", [&] { ASSERT_EQ(::mkfifo(dataPath("Markdown.config").c_str(), 0600), 0); },
         "is not a regular file"},
        {"a folder in its place", [&] { home.folder("Quenby/Pellora-Markdown/Markdown.config"); },
         "Is a directory"},
    };
    for (const auto& c : cases) {
        // The maker's folder is rebuilt for each case, because each case lays out a different
        // entry at the same path.
        fs::remove_all(home.path("Quenby"));
        home.folder("Quenby/Pellora-Markdown");
        c.layOut();
        struct stat before {};
        // lstat looks at the entry itself, so a FIFO or a folder is recorded as it is.
        ASSERT_EQ(::lstat(dataPath("Markdown.config").c_str(), &before), 0) << c.name;
        EXPECT_EQ(start(), "config. load catch " + dataPath("Markdown.config") + " :: " + c.reason + "\r\n")
            << c.name;
        // A change gives the close something to save, and it must still refuse.
        config::config().getStore().setValue("mkdCdata", true);
        const std::string line =
            "config. save catch " + dataPath("Markdown.config") +
            " :: could not be read at start, so it is kept as it was; the settings of this "
            "run are not saved";
        // Because the load failed, the close writes nothing and says why, once on standard output
        // and once in the log at error level.
        EXPECT_EQ(stop(), line + "\r\n") << c.name;
        EXPECT_FALSE(saved) << c.name;
        EXPECT_TRUE(
            support::TempTree::read(dataPath("log.txt")).ends_with(" Error  markdown - " + line + "\r\n"))
            << c.name;
        struct stat after {};
        ASSERT_EQ(::lstat(dataPath("Markdown.config").c_str(), &after), 0) << c.name;
        // The same inode, mode and size show the entry was neither replaced nor rewritten.
        EXPECT_EQ(after.st_ino, before.st_ino) << c.name;
        EXPECT_EQ(after.st_mode, before.st_mode) << c.name;
        EXPECT_EQ(after.st_size, before.st_size) << c.name;
    }
}

TEST_F(SettingsModuleTest, ASettingsFileBeginningWithAByteOrderMarkKeepsItsFirstSetting) {
    // The settings file starts with a byte-order mark, and the key on its first line must still be
    // recognised.
    settingsFile("\xEF\xBB\xBF"
                 "destinationDirectory=/out\nmkdToc=false\n");
    EXPECT_EQ(start(), "");
    EXPECT_EQ(config::config().destinationDirectory(), "/out");
    EXPECT_FALSE(config::config().mkdToc());
}

TEST_F(SettingsModuleTest, ADataFolderThatCannotBeCreatedStopsTheStart) {
    // A plain file at the maker's folder path keeps the data folder from being created. The start
    // then throws an IOException whose message begins with the data folder and " :: ".
    home.file("Quenby", "a file where the maker's folder belongs");
    try {
        start();
        FAIL() << "the start went on";
    } catch (const narv::core::IOException& e) {
        EXPECT_EQ(e.message().rfind(dataPath("") + " :: ", 0), 0u) << e.message();
    }
}

TEST_F(SettingsModuleTest, AStartWhileAnotherInstanceHoldsTheLogFails) {
    home.folder("Quenby/Pellora-Markdown");
    // A LogFile already open on the log path makes the start fail.
    narv::sys::LogFile running(dataPath("log.txt"));
    EXPECT_THROW(start(), narv::core::IOException);
}

TEST_F(SettingsModuleTest, AnOversizedLogHeldByAnotherInstanceIsNeitherDeletedNorStarted) {
    logOfSize(512001);
    narv::sys::LogFile running(dataPath("log.txt"));
    // The start fails before the oversized log is deleted, so the file keeps its 512001 bytes.
    EXPECT_THROW(start(), narv::core::IOException);
    EXPECT_EQ(fs::file_size(dataPath("log.txt")), 512001u);
}

} // namespace
