/*
 * Tests writeFileAtomically, which replaces a file's whole content through a temporary named from
 * the target with a leading dot and a ".pellora-save" suffix. Each test works in a fresh TempTree
 * and checks both the resulting bytes and the exact set of names in the folder, so a stray
 * temporary shows up as an extra name. Cases cover look-alike names that must stay untouched,
 * leftovers from a killed save, concurrent saves, and refusals whose message starts with the
 * failing path and " :: " while the old content stays whole.
 */
#include "narv/sys/AtomicWrite.h"

#include "narv/core/Exception.h"
#include "support/ConcurrentSaves.h"
#include "support/TempTree.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <vector>

using narv::sys::writeFileAtomically;

namespace {

class AtomicWriteTest : public testing::Test {
protected:
    support::TempTree tree;
    // Members initialise in declaration order, so tree exists before the path is built from it.
    std::string path = tree.path("Markdown.config");
};

TEST_F(AtomicWriteTest, CreatesTheFileWithExactlyTheBytes) {
    // The explicit length 11 keeps the embedded '\0' and the 0xFF byte, which must reach the file
    // unchanged.
    const std::string bytes("a=1\nb=\xFF\0c\n", 11);
    writeFileAtomically(path, bytes);
    EXPECT_EQ(support::TempTree::read(path), bytes);
    EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
}

TEST_F(AtomicWriteTest, WithoutFlushingTheBytesAreTheSame) {
    tree.file("Markdown.config", "old\n");
    // The third argument turns flushing off, and the bytes on disk must still be the same.
    writeFileAtomically(path, "new\n", false);
    EXPECT_EQ(support::TempTree::read(path), "new\n");
    EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
}

// A shorter content leaves no tail of the longer one, and an empty content still leaves the file
// in place.
TEST_F(AtomicWriteTest, ReplacesALongerFileAndAnEmptyTextLeavesAnEmptyFile) {
    tree.file("Markdown.config", "a long previous content\n");
    writeFileAtomically(path, "b=2\n");
    EXPECT_EQ(support::TempTree::read(path), "b=2\n");
    writeFileAtomically(path, "");
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(support::TempTree::read(path), "");
}

// Each name differs from the exact temporary ".Markdown.config.pellora-save" in some way, so a
// save must neither remove nor overwrite any of them.
TEST_F(AtomicWriteTest, AUsersFileNamedLikeATemporaryIsLeftAlone) {
    const char* const names[] = {
        "Markdown.config.tmp",
        "Markdown.config.ODxsoKJx",          // as temporaries were named before
        "Markdown.config.pellora-save",      // the temporary's name without its dot
        ".Markdown.config.pellora-save.bak", // with more after it
        ".Markdown.config.pellora-sav",      // with less
        ".Markdown.config.old.pellora-save", // the temporary of a longer name
        ".Markdown.pellora-save",            // of a shorter one
    };
    // Clearing the tree each round tests each name alone, and the two saves cover both creating
    // and replacing.
    for (const std::string name : names) {
        std::filesystem::remove_all(tree.root());
        tree.file(name, "the user's own notes");
        writeFileAtomically(path, "a=1\n"); // created
        writeFileAtomically(path, "a=2\n"); // replaced
        EXPECT_EQ(support::TempTree::read(path), "a=2\n") << name;
        EXPECT_EQ(support::TempTree::read(tree.path(name)), "the user's own notes") << name;
        auto expected = std::vector<std::string>{"Markdown.config", name};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(support::namesIn(tree.root()), expected) << name;
    }
}

// A leftover with the temporary's exact name is taken over by the next save whether or not the
// target exists, and afterwards only the target remains.
TEST_F(AtomicWriteTest, WhatAKilledSaveLeftIsRemovedByTheNextSaveOfTheFile) {
    struct Case {
        const char* name;
        bool fileThere;
    };
    const Case cases[] = {
        {"a save that replaces the file", true},
        {"a save that creates it again", false},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(tree.root());
        tree.file(".Markdown.config.pellora-save", "a=half");
        if (c.fileThere) {
            tree.file("Markdown.config", "old\n");
        }
        writeFileAtomically(path, "a=1\n");
        EXPECT_EQ(support::TempTree::read(path), "a=1\n") << c.name;
        EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"}) << c.name;
    }
}

// An empty vector from saveAtOnce means no save failed. The content must be one save's bytes and
// no temporary may be left. Three rounds give races more chances to show.
TEST_F(AtomicWriteTest, ThreadsSavingOneFileAtOnceAllSucceedAndLeaveTheBytesOfOneSave) {
    tree.file("Markdown.config", "old\n");
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(support::saveAtOnce(path, "thread", 8, 100), std::vector<std::string>{});
        EXPECT_TRUE(support::isOneSave(support::TempTree::read(path)));
        EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
    }
}

// A folder at the temporary's path is neither removed nor replaced. The refusal names the
// temporary, and the target keeps its old content.
TEST_F(AtomicWriteTest, AFolderInThePlaceOfTheTemporaryIsLeftAndTheSaveRefused) {
    tree.file("Markdown.config", "old\n");
    const std::string temporary = tree.folder(".Markdown.config.pellora-save");
    const std::string refusal = support::refusalAtOnce([&] { writeFileAtomically(path, "a=1\n"); });
    // rfind with start 0 equals 0 only when the message begins with the prefix.
    EXPECT_EQ(refusal.rfind(temporary + " :: ", 0), 0u) << refusal;
    EXPECT_TRUE(std::filesystem::is_directory(temporary));
    EXPECT_EQ(support::TempTree::read(path), "old\n");
}

// The target is a folder with a file inside. The refusal names the target, the inner file
// survives, and no temporary is left beside it.
TEST_F(AtomicWriteTest, AFailureRaisesWithThePathAndLeavesWhatWasThereWhole) {
    tree.folder("Markdown.config");
    tree.file("Markdown.config/inside", "kept");
    const std::string refusal = support::refusalAtOnce([&] { writeFileAtomically(path, "a=new\n"); });
    EXPECT_EQ(refusal.rfind(path + " :: ", 0), 0u) << refusal;
    EXPECT_EQ(support::TempTree::read(tree.path("Markdown.config/inside")), "kept");
    EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
}

// A missing parent folder is not created on the way to the refusal.
TEST_F(AtomicWriteTest, AFileInAMissingFolderRaisesAndCreatesNothing) {
    const std::string gone = tree.path("gone/Markdown.config");
    const std::string refusal = support::refusalAtOnce([&] { writeFileAtomically(gone, "a=1\n"); });
    EXPECT_EQ(refusal.rfind(gone + " :: ", 0), 0u) << refusal;
    EXPECT_FALSE(std::filesystem::exists(tree.path("gone")));
}

// An empty folder in the target's place is also refused and left as it is.
TEST_F(AtomicWriteTest, ATargetThatIsAFolderIsNotReplaced) {
    tree.folder("Markdown.config");
    const std::string refusal = support::refusalAtOnce([&] { writeFileAtomically(path, "a=1\n"); });
    EXPECT_EQ(refusal.rfind(path + " :: ", 0), 0u) << refusal;
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
}

} // namespace
