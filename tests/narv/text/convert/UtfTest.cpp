/*
 * Tests the UTF-8 and UTF-16 conversions. toUtf16 and toUtf8 work on whole strings. toUtf16z and
 * terminateUtf16 make an owning zero-terminated Utf16z, and fromUtf16z and fromStringz read
 * zero-terminated input back. Empty text becomes a null pointer one way, and a null pointer reads
 * back as empty text. Malformed input in either direction raises UnicodeException.
 */
#include "narv/text/convert/Utf.h"

#include <gtest/gtest.h>

#include "narv/core/Exception.h"

using namespace narv::text::convert;

// lone holds only the terminator, so it reads back as empty text just as a null pointer does.
TEST(UtfTest, EmptyTextBecomesANullPointerNeverAnEmptyString) {
    EXPECT_EQ(toUtf16z("").get(), nullptr);
    EXPECT_EQ(terminateUtf16(u"").get(), nullptr);
    EXPECT_EQ(fromUtf16z(nullptr), "");
    EXPECT_EQ(fromStringz(nullptr), "");
    const char16_t lone[] = {0};
    EXPECT_EQ(fromUtf16z(lone), "");
}

// size counts units without the terminator. A zero already at the end is not doubled: the three
// units a, b, 0 give size 2.
TEST(UtfTest, TerminateKeepsAnExistingZeroAndAppendsOneOtherwise) {
    Utf16z plain = terminateUtf16(u"ab");
    ASSERT_NE(plain.get(), nullptr);
    EXPECT_EQ(std::u16string(plain.get()), u"ab");
    EXPECT_EQ(plain.size(), 2u);

    Utf16z already = terminateUtf16(std::u16string(u"ab\0", 3));
    EXPECT_EQ(std::u16string(already.get()), u"ab");
    EXPECT_EQ(already.size(), 2u);
}

// held is read only after temporary is destroyed, so Utf16z must own a copy of the units rather
// than point into the source.
TEST(UtfTest, TheHolderOwnsItsUnitsAfterTheSourceIsGone) {
    Utf16z held;
    {
        std::string temporary = "C:\\Program Files\\Pellora";
        held = toUtf16z(temporary);
    }
    EXPECT_EQ(fromUtf16z(held.get()), "C:\\Program Files\\Pellora");
}

struct RoundTrip {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

class UtfRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// The third check also goes through the zero-terminated form and back.
TEST_P(UtfRoundTrip, ConvertsBothWays) {
    const RoundTrip& row = GetParam();
    EXPECT_EQ(toUtf16(row.utf8), row.utf16);
    EXPECT_EQ(toUtf8(row.utf16), row.utf8);
    EXPECT_EQ(fromUtf16z(toUtf16z(row.utf8).get()), row.utf8);
}

// The rows rise in encoded length, and the last one needs a surrogate pair in UTF-16.
INSTANTIATE_TEST_SUITE_P(
    Texts, UtfRoundTrip,
    ::testing::Values(RoundTrip{"Ascii", "syntax.txt", u"syntax.txt"},
                      RoundTrip{"TwoByteLetters", "K\xC3\xB6ln", u"K\u00F6ln"},
                      RoundTrip{"ThreeByteLetters", "\xE2\x82\xAC 5", u"\u20AC 5"},
                      RoundTrip{"SurrogatePair", "\xF0\x9F\x98\x80", u"\U0001F600"}),
    [](const auto& info) { return std::string(info.param.name); });

// An embedded zero ends the read. The literal passed to fromStringz decays to a char pointer, so
// it also stops before c.
TEST(UtfTest, FromUtf16zStopsAtTheFirstZeroUnit) {
    const char16_t units[] = {u'a', u'b', 0, u'c', 0};
    EXPECT_EQ(fromUtf16z(units), "ab");
    EXPECT_EQ(fromStringz("ab\0c"), "ab");
}

// fromStringz copies bytes as they are, so bytes that are not valid UTF-8 raise nothing here.
TEST(UtfTest, FromStringzLeavesBytesUnconverted) { EXPECT_EQ(fromStringz("\xFF\xFE"), "\xFF\xFE"); }

// Each UTF-8 input in the list must raise; so must a lone high surrogate (0xD800) and a lone low
// surrogate (0xDC00) given to toUtf8.
TEST(UtfTest, MalformedTextRaisesUnicodeException) {
    for (const char* bad : {"abc\xC3", "\xE2\x82", "\x80", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        EXPECT_THROW(toUtf16(bad), narv::core::UnicodeException) << bad;
    }
    EXPECT_THROW(toUtf8(std::u16string(1, char16_t(0xD800))), narv::core::UnicodeException);
    EXPECT_THROW(toUtf8(std::u16string(1, char16_t(0xDC00))), narv::core::UnicodeException);
}
