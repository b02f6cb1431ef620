/*
 * Tests appDataFolder, programFile and systemFolder on Linux. A fixture points HOME at a fresh
 * folder under the temp directory and unsets XDG_DATA_HOME, then puts both back after each test.
 * appDataFolder must use an absolute XDG_DATA_HOME, or else HOME/.local/share, and create that
 * folder with its parents. It must raise an Exception with the system's text after "getSpecialPath
 * :: " when neither variable gives a folder or a file blocks the path.
 */
#include "narv/sys/SpecialPath.h"

#include "narv/core/Exception.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;
using narv::sys::appDataFolder;

namespace {

// Gives each test a fresh HOME and no XDG_DATA_HOME, and puts both back.
class LinuxSpecialPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        saveVariable("HOME", home_);
        saveVariable("XDG_DATA_HOME", xdg_);
        // The process id and test name keep roots of parallel runs and of tests apart, as in
        // pellora-places-1234-ProgramFileIsThisExecutable.
        root_ = fs::temp_directory_path() / ("pellora-places-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers from an earlier run with the same process id and test name are cleared first.
        fs::remove_all(root_);
        fs::create_directories(root_ / "home");
        ::setenv("HOME", (root_ / "home").c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
    }

    void TearDown() override {
        restoreVariable("HOME", home_);
        restoreVariable("XDG_DATA_HOME", xdg_);
        fs::remove_all(root_);
    }

    fs::path root_;

private:
    static void saveVariable(const char* name, std::optional<std::string>& slot) {
        const char* value = std::getenv(name);
        // nullopt keeps an unset variable apart from one set to empty, so restoreVariable can
        // unset it again.
        slot = value ? std::optional<std::string>(value) : std::nullopt;
    }
    static void restoreVariable(const char* name, const std::optional<std::string>& slot) {
        if (slot) {
            ::setenv(name, slot->c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }

    // Values of HOME and XDG_DATA_HOME from before the test; nullopt means the variable was unset.
    std::optional<std::string> home_;
    std::optional<std::string> xdg_;
};

void expectSpecialPathFailure() {
    try {
        appDataFolder();
        ADD_FAILURE() << "no exception";
    } catch (const narv::core::Exception& e) {
        const std::string prefix = "getSpecialPath :: ";
        // Only the prefix is checked; the system's text after it differs by error.
        EXPECT_EQ(e.message().substr(0, prefix.size()), prefix);
        EXPECT_GT(e.message().size(), prefix.size()) << "the system's message is missing";
    }
}

} // namespace

TEST_F(LinuxSpecialPathTest, XdgDataHomeIsUsedAndCreatedWithItsParents) {
    const fs::path wanted = root_ / "xdg" / "deep" / "data";
    ::setenv("XDG_DATA_HOME", (wanted.string() + "/").c_str(), 1);
    EXPECT_EQ(appDataFolder(), wanted.string());
    EXPECT_TRUE(fs::is_directory(wanted));
}

TEST_F(LinuxSpecialPathTest, WithoutXdgDataHomeTheFolderIsUnderHomeAndIsCreated) {
    const fs::path wanted = root_ / "home" / ".local" / "share";
    // Unset, empty and relative values of XDG_DATA_HOME must all fall back to the folder under
    // HOME.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/data"}) {
        SCOPED_TRACE(xdg ? xdg : "(unset)");
        if (xdg) {
            ::setenv("XDG_DATA_HOME", xdg, 1);
        }
        // Removed each round, so every case has to create the folder itself again.
        fs::remove_all(root_ / "home" / ".local");
        EXPECT_EQ(appDataFolder(), wanted.string());
        EXPECT_TRUE(fs::is_directory(wanted));
    }
}

TEST_F(LinuxSpecialPathTest, NoHomeAndNoXdgDataHomeRaises) {
    ::unsetenv("HOME");
    expectSpecialPathFailure();
    ::setenv("HOME", "", 1);
    expectSpecialPathFailure();
}

TEST_F(LinuxSpecialPathTest, AFileInPlaceOfTheFolderRaises) {
    std::ofstream(root_ / "file") << "x";
    ::setenv("XDG_DATA_HOME", (root_ / "file").c_str(), 1);
    expectSpecialPathFailure();
    ::setenv("XDG_DATA_HOME", (root_ / "file" / "below").c_str(), 1);
    expectSpecialPathFailure();
    EXPECT_TRUE(fs::is_regular_file(root_ / "file"));
}

TEST_F(LinuxSpecialPathTest, ProgramFileIsThisExecutable) {
    EXPECT_EQ(narv::sys::programFile(), fs::read_symlink("/proc/self/exe").string());
    // The system folder is the fixed /usr/bin, whatever the executable's own location.
    EXPECT_EQ(narv::sys::systemFolder(), "/usr/bin");
}
