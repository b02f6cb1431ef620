/*
 * Checks the text, hresult and description rules of the core and COM exception classes. It covers
 * the missing-member message format, a zero hresult when none is given, which base an exception
 * can be caught as, and that describe() joins the dynamic class name, source file, construction
 * line and message.
 */
#include "narv/core/Exception.h"
#include "narv/sys/win32/com/COMException.h"

#include <gtest/gtest.h>

using namespace narv::core;
using narv::sys::win32::com::COMException;
using narv::sys::win32::com::IEException;

TEST(ExceptionTest, MissingMemberWithAnEmptyOwnerPutsTheDotRightAfterTheQuote) {
    // With an empty owner the text still joins owner and member with a dot, so the dot follows the
    // opening quote directly.
    MissingMemberException e("", "Navigate");
    EXPECT_STREQ(e.what(), "Member '.Navigate' not found.");
    EXPECT_EQ(MissingMemberException("Doc", "body").message(), "Member 'Doc.body' not found.");
}

TEST(ExceptionTest, ComExceptionsWithoutAnHresultReportZero) {
    EXPECT_EQ(COMException("failed").hresult(), 0);
    EXPECT_EQ(IEException("no browser").hresult(), 0);
    EXPECT_EQ(COMException("failed", static_cast<std::int32_t>(0x80004005)).hresult(),
              static_cast<std::int32_t>(0x80004005));
    // Even when read through a COMException reference, the IEException built without a code
    // reports zero.
    const COMException& asBase = IEException("x");
    EXPECT_EQ(asBase.hresult(), 0);
}

TEST(ExceptionTest, ArgumentNullIsAnArgumentExceptionWithItsFixedMessage) {
    try {
        throw ArgumentNullException();
    } catch (const ArgumentException& e) {
        // An ArgumentNullException caught as its ArgumentException base carries this fixed text
        // and no parameter name.
        EXPECT_EQ(e.message(), "Specified argument was out of the range of valid values.");
        EXPECT_TRUE(e.paramName.empty());
    }
}

TEST(ExceptionTest, InvalidOperationHasAnEmptyMessageAndIsATextException) {
    InvalidOperationException e;
    EXPECT_EQ(e.message(), "");
    EXPECT_NE(dynamic_cast<const TextException*>(&e), nullptr);
}

TEST(ExceptionTest, DescribeNamesClassFileLineAndMessage) {
    // The exception is built on the next line, so that is the line it is expected to record.
    const unsigned line = __LINE__ + 1;
    Win32Exception e("Access is denied.");
    EXPECT_EQ(e.className(), "narv::core::Win32Exception");
    EXPECT_EQ(e.line(), line);
    const std::string expected = std::string("narv::core::Win32Exception@") + __FILE__ + "(" +
                                 std::to_string(line) + "): Access is denied.";
    EXPECT_EQ(e.describe(), expected);
}

TEST(ExceptionTest, DescribeOfADerivedClassCaughtAsItsBaseNamesTheDerivedClass) {
    try {
        throw IEException("boom");
    } catch (const Exception& e) {
        EXPECT_EQ(e.className(), "narv::sys::win32::com::IEException");
    }
}
