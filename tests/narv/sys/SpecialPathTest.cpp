/*
 * Checks the special folder paths. The app data folder and the system folder are existing
 * directories with no trailing separator. The program folder instead ends with the separator, and
 * joined with a bare file name it gives the program file.
 */
#include "narv/sys/SpecialPath.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace narv::sys;

namespace {

// The other platform's separator, so a folder that mixes separators is caught.
constexpr char foreignSeparator = separator == '/' ? '\\' : '/';

// Goes through u8string so UTF-8 text reaches the filesystem as the same characters.
std::filesystem::path asPath(const std::string& utf8) {
    return std::u8string(utf8.begin(), utf8.end());
}

} // namespace

TEST(SpecialPathTest, FoldersAreExistingDirectoriesWithoutATrailingSeparator) {
    for (const std::string& folder : {appDataFolder(), systemFolder()}) {
        SCOPED_TRACE(folder);
        ASSERT_FALSE(folder.empty());
        EXPECT_NE(folder.back(), separator);
        EXPECT_TRUE(std::filesystem::is_directory(asPath(folder)));
    }
}

TEST(SpecialPathTest, ProgramFolderIsTheProgramFilesFolderWithItsSeparator) {
    const std::string file = programFile();
    const std::string folder = programFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), separator);
    EXPECT_EQ(folder.find(foreignSeparator), std::string::npos) << folder;
    ASSERT_LT(folder.size(), file.size());
    EXPECT_TRUE(std::filesystem::is_regular_file(asPath(file)));
    // The rest of the file path is the bare file name.
    const std::string name = file.substr(folder.size());
    EXPECT_EQ(name.find_first_of("/\\"), std::string::npos) << file;
    // equivalent() compares the files themselves, so this holds even where the two strings differ
    // in spelling.
    EXPECT_TRUE(std::filesystem::equivalent(asPath(folder + name), asPath(file)));
}
