/*
 * Tests the BSTR helpers. toBstr turns UTF-8 into a newly allocated BSTR, or null for empty text.
 * fromBstr turns a BSTR into UTF-8 and frees its input, even when the conversion throws. readBstr
 * converts without freeing, and freeBstr accepts null. MallocSpy::held() counts outstanding
 * allocations, which shows who owns each string after every call.
 */
#include "narv/sys/win32/com/Bstr.h"

#include "narv/core/Exception.h"
#include "support/ComScope.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace narv::sys::win32::com;
using support::MallocSpy;

namespace {

// Reads exactly SysStringLen units, so zero units inside the counted length are kept.
std::u16string unitsOf(BSTR b) {
    return std::u16string(reinterpret_cast<const char16_t*>(b), SysStringLen(b));
}

// Allocates by explicit length, so a row's zero units and lone surrogates reach the BSTR as
// written.
BSTR allocate(const std::u16string& units) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()), static_cast<UINT>(units.size()));
}

class BstrTest : public support::ComScope {};

struct ToBstrCase {
    const char* name;
    std::string text;
    std::optional<std::u16string> units; // none: a null string
};

void PrintTo(const ToBstrCase& row, std::ostream* out) {
    *out << row.name;
}

class ToBstrTest : public BstrTest, public ::testing::WithParamInterface<ToBstrCase> {};

struct FromBstrCase {
    const char* name;
    std::optional<std::u16string> units; // none: a null string
    std::string text;
};

void PrintTo(const FromBstrCase& row, std::ostream* out) {
    *out << row.name;
}

class FromBstrTest : public BstrTest, public ::testing::WithParamInterface<FromBstrCase> {};

} // namespace

TEST_P(ToBstrTest, MakesAStringTheCallerFrees) {
    const ToBstrCase& row = GetParam();
    BSTR b = toBstr(row.text);
    // A row without units expects a null result and no allocation at all.
    if (!row.units) {
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(MallocSpy::held(), 0);
        return;
    }
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(unitsOf(b), *row.units);
    EXPECT_EQ(MallocSpy::held(), 1);
    freeBstr(b);
    EXPECT_EQ(MallocSpy::held(), 0);
}

// The accented row's two UTF-8 bytes give one unit, and the four-byte sequence gives a surrogate
// pair: three units with "!". Copying stops at an embedded zero, so five bytes give just "ab".
INSTANTIATE_TEST_SUITE_P(
    Rows, ToBstrTest,
    ::testing::Values(ToBstrCase{"EmptyTextGivesNoString", "", std::nullopt},
                      ToBstrCase{"AsciiTextIsCopiedUnitForUnit", "Hello, world", u"Hello, world"},
                      ToBstrCase{"AccentedTextBecomesOneUnitPerCharacter", "caf\xC3\xA9", u"caf\u00E9"},
                      ToBstrCase{"ACharacterBeyondSixteenBitsBecomesASurrogatePair", "\xF0\x9F\x98\x80!",
                                 u"\U0001F600!"},
                      ToBstrCase{"AZeroCharacterEndsTheCopy", std::string("ab\0cd", 5), u"ab"}),
    [](const ::testing::TestParamInfo<ToBstrCase>& row) { return std::string(row.param.name); });

TEST_F(BstrTest, MalformedTextRaisesAndAllocatesNothing) {
    // A lone lead byte is incomplete UTF-8; the exception comes before anything is allocated.
    EXPECT_THROW(toBstr("\xC3"), narv::core::UnicodeException);
    EXPECT_EQ(MallocSpy::held(), 0);
}

TEST_P(FromBstrTest, GivesTheTextAndFreesTheString) {
    const FromBstrCase& row = GetParam();
    // A row without units passes a null BSTR and allocates nothing.
    BSTR b = row.units ? allocate(*row.units) : nullptr;
    ASSERT_EQ(b != nullptr, row.units.has_value());
    EXPECT_EQ(fromBstr(b), row.text);
    EXPECT_EQ(MallocSpy::held(), 0);
}

// A null BSTR and an allocated zero-length one both give empty text. A zero unit inside the
// counted length stays in the UTF-8 output.
INSTANTIATE_TEST_SUITE_P(
    Rows, FromBstrTest,
    ::testing::Values(FromBstrCase{"NoStringGivesEmptyText", std::nullopt, ""},
                      FromBstrCase{"AnAllocatedStringOfLengthZeroGivesEmptyText", u"", ""},
                      FromBstrCase{"PlainTextComesBackAsUtf8", u"caf\u00E9 \U0001F600",
                                   "caf\xC3\xA9 \xF0\x9F\x98\x80"},
                      FromBstrCase{"AZeroUnitThatTheLengthCountsIsKept", std::u16string(u"ab\0cd", 5),
                                   std::string("ab\0cd", 5)}),
    [](const ::testing::TestParamInfo<FromBstrCase>& row) { return std::string(row.param.name); });

TEST_F(BstrTest, AStringThatCannotBeConvertedIsFreedAllTheSame) {
    // A lone high surrogate followed by "z" cannot become UTF-8, yet the string is freed before
    // the exception leaves.
    BSTR b = allocate(u"a\xD800z");
    ASSERT_EQ(MallocSpy::held(), 1);
    EXPECT_THROW(fromBstr(b), narv::core::UnicodeException);
    EXPECT_EQ(MallocSpy::held(), 0);
}

TEST_F(BstrTest, ReadingAKeptStringLeavesItToItsHolder) {
    BSTR b = allocate(u"kept");
    // Reading twice gives the same text because readBstr leaves the string alive; the holder still
    // frees it, and null reads as empty.
    EXPECT_EQ(readBstr(b), "kept");
    EXPECT_EQ(readBstr(b), "kept");
    EXPECT_EQ(MallocSpy::held(), 1);
    freeBstr(b);
    EXPECT_EQ(MallocSpy::held(), 0);
    EXPECT_EQ(readBstr(nullptr), "");
}

TEST_F(BstrTest, FreeingNoStringDoesNothing) {
    freeBstr(nullptr);
    EXPECT_EQ(MallocSpy::held(), 0);
}
