#include "narv/sys/AtomicWrite.h"

#include "narv/core/Exception.h"
#include "support/TempTree.h"

#include <algorithm>
#include <filesystem>
#include <vector>
#include <gtest/gtest.h>

using narv::sys::writeFileAtomically;

namespace {

class AtomicWriteTest : public testing::Test {
protected:
    support::TempTree tree;
    std::string path = tree.path("Markdown.config");
};

TEST_F(AtomicWriteTest, CreatesTheFileWithExactlyTheBytes) {
    const std::string bytes("a=1\nb=\xFF\0c\n", 11);
    writeFileAtomically(path, bytes);
    EXPECT_EQ(support::TempTree::read(path), bytes);
    EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
}

TEST_F(AtomicWriteTest, WithoutFlushingTheBytesAreTheSame) {
    tree.file("Markdown.config", "old\n");
    writeFileAtomically(path, "new\n", false);
    EXPECT_EQ(support::TempTree::read(path), "new\n");
    EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
}

TEST_F(AtomicWriteTest, ReplacesALongerFileAndAnEmptyTextLeavesAnEmptyFile) {
    tree.file("Markdown.config", "a long previous content\n");
    writeFileAtomically(path, "b=2\n");
    EXPECT_EQ(support::TempTree::read(path), "b=2\n");
    writeFileAtomically(path, "");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(support::TempTree::read(path), "");
}

TEST_F(AtomicWriteTest, AUsersFileNamedLikeATemporaryIsLeftAlone) {
    tree.file("Markdown.config.tmp", "the user's own notes");
    writeFileAtomically(path, "a=1\n");
    EXPECT_EQ(support::TempTree::read(path), "a=1\n");
    EXPECT_EQ(support::TempTree::read(path + ".tmp"), "the user's own notes");
    EXPECT_EQ(support::namesIn(tree.root()),
              (std::vector<std::string>{"Markdown.config", "Markdown.config.tmp"}));
}

TEST_F(AtomicWriteTest, AFailureRaisesWithThePathAndLeavesWhatWasThereWhole) {
    tree.folder("Markdown.config");
    tree.file("Markdown.config/inside", "kept");
    try {
        writeFileAtomically(path, "a=new\n");
        FAIL() << "no exception";
    } catch (const narv::core::IOException& e) {
        EXPECT_EQ(e.message().rfind(path + " :: ", 0), 0u) << e.message();
    }
    EXPECT_EQ(support::TempTree::read(tree.path("Markdown.config/inside")), "kept");
    EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
}

TEST_F(AtomicWriteTest, AFileInAMissingFolderRaisesAndCreatesNothing) {
    EXPECT_THROW(writeFileAtomically(tree.path("gone/Markdown.config"), "a=1\n"), narv::core::IOException);
    EXPECT_FALSE(std::filesystem::exists(tree.path("gone")));
}

TEST_F(AtomicWriteTest, ATargetThatIsAFolderIsNotReplaced) {
    tree.folder("Markdown.config");
    EXPECT_THROW(writeFileAtomically(path, "a=1\n"), narv::core::IOException);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
}

} // namespace
