/*
 * Exercises writeFileAtomically on Windows against whatever other savers and the file system leave
 * in its way: a temporary held open by another handle, a read-only temporary or target, symbolic
 * links, and several processes saving the same file. Each test gets a fresh TempTree from the
 * fixture. It checks the bytes of the target and that the folder holds no leftover temporary.
 * Concurrent saves come from a helper program started beside the test program and from this
 * process through support::saveAtOnce. support::isOneSave then judges whether the result is whole.
 */
#include "narv/sys/AtomicWrite.h"

#include "narv/sys/win32/SystemMessage.h"
#include "support/ConcurrentSaves.h"
#include "support/SymbolicLink.h"
#include "support/TempTree.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <windows.h>

using narv::sys::writeFileAtomically;

namespace {

// The helper program beside this test program: saves in a process of their
// own (support/WriteFileAtomically.cpp).
std::wstring helper() {
    // GetModuleFileNameW returns the number of characters copied, without the terminating null, so
    // the string is built from exactly that many characters.
    wchar_t self[MAX_PATH];
    const DWORD size = GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (std::filesystem::path(std::wstring(self, size)).parent_path() / L"write_file_atomically.exe")
        .wstring();
}

// tree is declared before path and temporary, so it exists when their initializers ask it for
// paths. temporary is the name a save uses beside the target: a leading dot, the target's name,
// and a suffix.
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
    // Share mode 0 with CREATE_NEW makes the temporary exist while no other open of it can succeed
    // until this handle is closed. The save is expected to wait, not fail.
    ASSERT_NE(other, INVALID_HANDLE_VALUE) << GetLastError();
    // The save runs on another thread. After 300 ms it must still be waiting, with the temporary
    // in place and the target untouched.
    auto save = std::async(std::launch::async, [&] { writeFileAtomically(path, "a=1\n"); });
    EXPECT_EQ(save.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_TRUE(std::filesystem::exists(temporary));
    EXPECT_EQ(support::TempTree::read(path), "old\n");

    // The other save killed: its temporary is left over, no longer held.
    CloseHandle(other);
    // Once the handle is closed, the waiting save may take over the leftover temporary. The 20
    // second bound only guards against a hang, and get() rethrows anything the save threw.
    ASSERT_EQ(save.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    save.get();
    EXPECT_EQ(support::TempTree::read(path), "a=1\n");
    // A folder holding only the target shows the leftover temporary was removed, not kept beside a
    // new one.
    EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
}

// A read-only file at the temporary's name is not treated as a save's leftover. The save must fail
// at once, and both files keep their bytes.
TEST_F(Win32AtomicWriteTest, AReadOnlyFileInThePlaceOfTheTemporaryIsLeftAndTheSaveRefused) {
    tree.file("Markdown.config", "old\n");
    tree.file(".Markdown.config.pellora-save", "the user's own notes");
    const std::wstring wide = std::filesystem::path(temporary).wstring();
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    const std::string refusal = support::refusalAtOnce([&] { writeFileAtomically(path, "a=1\n"); });
    // rfind from position 0 can only match at the start, so this checks that the refusal begins
    // with the temporary's path and " :: ".
    EXPECT_EQ(refusal.rfind(temporary + " :: ", 0), 0u) << refusal;
    EXPECT_EQ(support::TempTree::read(temporary), "the user's own notes");
    EXPECT_EQ(support::TempTree::read(path), "old\n");
    // Clears the attribute so the file is no longer read-only when the test ends.
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32AtomicWriteTest, AReadOnlyFileIsRefusedWithTheSystemsReason) {
    tree.file("Markdown.config", "old\n");
    const std::wstring wide = std::filesystem::path(path).wstring();
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    // The refusal is the target's path, " :: " and the system's own message for
    // ERROR_ACCESS_DENIED, so the save reports the error Windows gave. The check below also
    // requires that no temporary is left behind.
    EXPECT_EQ(support::refusalAtOnce([&] { writeFileAtomically(path, "a=1\n"); }),
              path + " :: " + narv::sys::win32::systemMessage(ERROR_ACCESS_DENIED));
    EXPECT_EQ(support::TempTree::read(path), "old\n");
    EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(Win32AtomicWriteTest, ALinkToAFileStaysALinkAndTheFileGetsTheBytes) {
    const std::string target = tree.file("real/settings", "old\n");
    // makeSymbolicLink returns a non-empty reason when no link can be made, and the test is then
    // skipped.
    if (const std::string why = support::makeSymbolicLink(path, target, false); !why.empty()) {
        GTEST_SKIP() << why;
    }
    writeFileAtomically(path, "a=1\n");
    // The path must still carry the reparse point attribute, the target must get the new bytes,
    // and real/ must hold nothing but settings, so no temporary stays beside the target.
    EXPECT_NE(GetFileAttributesW(std::filesystem::path(path).wstring().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(support::TempTree::read(target), "a=1\n");
    EXPECT_EQ(support::namesIn(tree.path("real")), std::vector<std::string>{"settings"});
}

// The link points at a file that does not exist. The save replaces the link with a plain file at
// the path and creates nothing in real/.
TEST_F(Win32AtomicWriteTest, ALinkToAFileNotThereIsReplacedByAPlainFile) {
    tree.folder("real");
    if (const std::string why = support::makeSymbolicLink(path, tree.path("real/settings"), false); !why.empty()) {
        GTEST_SKIP() << why;
    }
    writeFileAtomically(path, "a=1\n");
    EXPECT_EQ(GetFileAttributesW(std::filesystem::path(path).wstring().c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_EQ(support::TempTree::read(path), "a=1\n");
    EXPECT_TRUE(support::namesIn(tree.path("real")).empty());
}

TEST_F(Win32AtomicWriteTest, ProcessesSavingOneFileAtOnceAllSucceedAndLeaveTheBytesOfOneSave) {
    tree.file("Markdown.config", "old\n");
    std::vector<PROCESS_INFORMATION> savers;
    // Nothing left running when a saver cannot be started.
    const auto endSavers = [&savers] {
        for (const auto& saver : savers) {
            TerminateProcess(saver.hProcess, 1);
            WaitForSingleObject(saver.hProcess, INFINITE);
            CloseHandle(saver.hThread);
            CloseHandle(saver.hProcess);
        }
    };
    for (const wchar_t* who : {L"first", L"second"}) {
        std::wstring command =
            L"\"" + helper() + L"\" \"" + std::filesystem::path(path).wstring() + L"\" " + who + L" 3 300";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION saver{};
        // Wine now and then fails to start a program (an internal error):
        // a few tries, as nothing of the saves is tested by the start.
        bool started = false;
        DWORD error = 0;
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            // CreateProcessW may write into its command line, hence the non-const std::wstring
            // passed through data().
            started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                     &startup, &saver) != 0;
            // Keeps the code of the last failed attempt for the failure message.
            error = started ? 0 : GetLastError();
        }
        if (!started) {
            endSavers();
            // FAIL returns from the test function, so the savers already started are ended just
            // before it.
            FAIL() << "a saver could not be started: " << error;
        }
        savers.push_back(saver);
    }
    // This process saves meanwhile too, so that the saves meet however
    // slowly the others start.
    EXPECT_EQ(support::saveAtOnce(path, "this", 3, 300), std::vector<std::string>{});
    for (const auto& saver : savers) {
        // Allows each saver up to 50 seconds. A hung saver is killed and waited for so its handles
        // can still be closed, and its exit code of 1 fails the check below.
        if (WaitForSingleObject(saver.hProcess, 50000) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "a saver did not finish";
            TerminateProcess(saver.hProcess, 1); // nothing left running
            WaitForSingleObject(saver.hProcess, INFINITE);
        }
        // Starts at 1 so that a failing GetExitCodeProcess also counts as a failed save.
        DWORD code = 1;
        GetExitCodeProcess(saver.hProcess, &code);
        EXPECT_EQ(code, 0u) << "a saver reported a failed save";
        CloseHandle(saver.hThread);
        CloseHandle(saver.hProcess);
    }
    // The file must hold the bytes of one whole save, and no saver's temporary may remain.
    EXPECT_TRUE(support::isOneSave(support::TempTree::read(path)));
    EXPECT_EQ(support::namesIn(tree.root()), std::vector<std::string>{"Markdown.config"});
}

} // namespace
