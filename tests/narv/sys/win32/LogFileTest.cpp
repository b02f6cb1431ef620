/*
 * Checks how LogFile shares and appends on Windows. While a LogFile is open, others may read the
 * file but neither write to nor delete it. Each entry lands at the current end of the file, after
 * any bytes another program appended between opens.
 */
#include "narv/sys/LogFile.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <windows.h>

using narv::sys::LogFile;

namespace {

class Win32LogFileTest : public testing::Test {
protected:
    support::TempTree tree;
    std::string path = tree.path("log.txt");
    std::wstring wide = std::filesystem::path(path).wstring();

    // Opens only an existing file. Each test picks the access it asks for and the sharing it
    // offers.
    HANDLE openWith(DWORD access, DWORD share) {
        return CreateFileW(wide.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    }
};

TEST_F(Win32LogFileTest, OthersMayReadWhileWeHoldTheLog) {
    LogFile log(path);
    log.append("entry\r\n");
    HANDLE reader = openWith(GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE) << GetLastError();
    char buffer[16] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(reader, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "entry\r\n");
    CloseHandle(reader);
}

TEST_F(Win32LogFileTest, OthersMayNeitherWriteNorDeleteWhileWeHoldTheLog) {
    LogFile log(path);
    const DWORD everything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Each kind of access fails with a sharing violation even when every share flag is offered,
    // because the log holds the file without sharing write or delete.
    for (DWORD access : {DWORD(GENERIC_WRITE), DWORD(FILE_APPEND_DATA), DWORD(DELETE)}) {
        HANDLE other = openWith(access, everything);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE) << access;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_SHARING_VIOLATION)) << access;
        if (other != INVALID_HANDLE_VALUE) {
            CloseHandle(other);
        }
    }
    EXPECT_FALSE(DeleteFileW(wide.c_str()));
}

TEST_F(Win32LogFileTest, EntriesLandAtTheEndEvenAfterAnotherProgramAppended) {
    tree.file("log.txt", "a");
    LogFile log(path);
    log.append("b");
    log.close();
    HANDLE other = openWith(FILE_APPEND_DATA, FILE_SHARE_READ);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(other, "c", 1, &written, nullptr);
    CloseHandle(other);
    LogFile again(path);
    again.append("d");
    // "abcd" shows that opening again kept the earlier content and appended after the "c" another
    // program wrote.
    EXPECT_EQ(support::TempTree::read(path), "abcd");
}

} // namespace
