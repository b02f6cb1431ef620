#include "narv/sys/AtomicWrite.h"

#include "support/TempTree.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <windows.h>

using narv::sys::writeFileAtomically;

namespace {

class Win32AtomicWriteTest : public testing::Test {
protected:
    support::TempTree tree;
    std::string path = tree.path("Markdown.config");
    std::string temporary = tree.path(".Markdown.config.pellora-save");
};

TEST_F(Win32AtomicWriteTest, ASaveWaitsWhileAnotherSaveHoldsItsTemporaryAndThenRemovesIt) {
    tree.file("Markdown.config", "old\n");
    // Held as a running save holds it: open, shared with nobody.
    HANDLE other = CreateFileW(std::filesystem::path(temporary).wstring().c_str(), GENERIC_WRITE | DELETE, 0,
                               nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
    auto save = std::async(std::launch::async, [&] { writeFileAtomically(path, "a=1\n"); });
    EXPECT_EQ(save.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_TRUE(std::filesystem::exists(temporary));
    EXPECT_EQ(support::TempTree::read(path), "old\n");

    // The other save killed: its temporary is left over, no longer held.
    CloseHandle(other);
    ASSERT_EQ(save.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    save.get();
    EXPECT_EQ(support::TempTree::read(path), "a=1\n");
    EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
}

TEST_F(Win32AtomicWriteTest, AReadOnlyFileInThePlaceOfTheTemporaryIsLeftAndTheSaveRefused) {
    tree.file("Markdown.config", "old\n");
    tree.file(".Markdown.config.pellora-save", "the user's own notes");
    const std::wstring wide = std::filesystem::path(temporary).wstring();
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(support::ioRefusal([&] { writeFileAtomically(path, "a=1\n"); }).rfind(temporary + " :: ", 0),
              0u);
    EXPECT_EQ(support::TempTree::read(temporary), "the user's own notes");
    EXPECT_EQ(support::TempTree::read(path), "old\n");
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

} // namespace
