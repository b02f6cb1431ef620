/*
 * Checks that the system's text for an error code has no line ends or trailing space, matches what
 * lastErrorMessage gives after SetLastError, and falls back to the code's decimal number.
 */
#include "narv/sys/win32/SystemMessage.h"

#include <gtest/gtest.h>
#include <windows.h>

using narv::sys::win32::lastErrorMessage;
using narv::sys::win32::systemMessage;

TEST(SystemMessageTest, TheSystemsTextComesWithoutItsLineEnd) {
    const std::string text = systemMessage(ERROR_FILE_NOT_FOUND);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), ' ');

    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(lastErrorMessage(), text);
}

TEST(SystemMessageTest, ACodeWithoutTextIsNamedByItsNumber) {
    // 0x2FFFFFFF is 805306367 in decimal, the number the fallback text shows.
    EXPECT_EQ(systemMessage(0x2FFFFFFF), "error 805306367");
}
