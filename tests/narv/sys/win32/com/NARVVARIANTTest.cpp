/*
 * Tests NARVVARIANT, a wrapper laid out exactly as a VARIANT, together with toVariants, which
 * turns a list of C++ values into variants. The tests cover building a variant from a value and a
 * requested type, where the platform's conversion is used when it succeeds, and the variant's text
 * form. They also check that assign, clear, move and destruction each free an owned string or give
 * up a held reference once. String ownership is checked through MallocSpy::held(), and references
 * through the ScriptedDispatch count.
 */
#include "narv/sys/win32/com/NARVVARIANT.h"

#include "narv/core/Exception.h"
#include "narv/sys/Com.h"
#include "support/ComScope.h"
#include "support/ScriptedDispatch.h"
#include "support/VariantText.h"

#include <cstddef>
#include <cstdint>
#include <exdisp.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace narv::sys::win32::com;
using support::MallocSpy;
using support::variantText;

// Same size and the same offsets for vt and the value, so a NARVVARIANT can be passed wherever a
// VARIANT is expected.
static_assert(sizeof(NARVVARIANT) == sizeof(VARIANT));
static_assert(offsetof(NARVVARIANT, vt) == offsetof(VARIANT, vt));
static_assert(offsetof(NARVVARIANT, llVal) == offsetof(VARIANT, llVal));

namespace {

class VariantTest : public support::ComScope {};

// make builds the variant inside the test run, so any string it allocates is made and freed while
// that test's fixture is set up.
struct ValueCase {
    const char* name;
    std::function<NARVVARIANT()> make;
    std::string held; // type and member
    std::string text; // toString
};

void PrintTo(const ValueCase& row, std::ostream* out) {
    *out << row.name;
}

class VariantValueTest : public VariantTest, public ::testing::WithParamInterface<ValueCase> {};

// Captures the value and the type by copy, so each call builds a new variant; for example, made(5,
// VT_BSTR) gives the platform's text "5".
template <class Value> std::function<NARVVARIANT()> made(Value value, VARTYPE requested) {
    return [value, requested] { return NARVVARIANT(value, requested); };
}

} // namespace

// A default variant is VT_EMPTY with every byte zero, including the value bytes.
TEST_F(VariantTest, ANewVariantIsAllZeroAndHasNoText) {
    const NARVVARIANT variant;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&variant);
    for (std::size_t i = 0; i < sizeof variant; ++i) {
        EXPECT_EQ(bytes[i], 0) << "byte " << i;
    }
    EXPECT_EQ(variant.toString(), "");
}

// The test presets run these in the C locale, which the platform reads as
// English (United States): "True", "1.5".
TEST_P(VariantValueTest, HoldsTheValueInItsMemberAndWritesItAsText) {
    const ValueCase& row = GetParam();
    const NARVVARIANT variant = row.make();
    // variantText gives the type and the raw member, for example "VT_BOOL -1" for true.
    EXPECT_EQ(variantText(variant), row.held);
    EXPECT_EQ(variant.toString(), row.text);
    EXPECT_EQ(variantText(variant), row.held) << "the text form changed the variant";
}

// true is stored as -1. A 16-bit 1 asked for as VT_BOOL is kept as 1, yet its text is still
// "True". Empty text becomes a null string. A conversion the platform refuses, such as 5 to
// VT_DISPATCH or "five" to VT_I4, keeps the value's own type.
INSTANTIATE_TEST_SUITE_P(
    Rows, VariantValueTest,
    ::testing::Values(
        ValueCase{"TrueIsMinusOne", made(true, VT_BOOL), "VT_BOOL -1", "True"},
        ValueCase{"FalseIsZero", made(false, VT_BOOL), "VT_BOOL 0", "False"},
        ValueCase{"ASigned16BitValueIsTakenAsABooleanUnchanged", made(std::int16_t{1}, VT_BOOL), "VT_BOOL 1",
                  "True"},
        ValueCase{"AnUnsigned8BitValue", made(std::uint8_t{200}, VT_UI1), "VT_UI1 200", "200"},
        ValueCase{"ASigned8BitValue", made(std::int8_t{-5}, VT_I1), "VT_I1 -5", "-5"},
        ValueCase{"AnUnsigned16BitValue", made(std::uint16_t{65535}, VT_UI2), "VT_UI2 65535", "65535"},
        ValueCase{"AnUnsigned32BitValue", made(std::uint32_t{4000000000u}, VT_UI4), "VT_UI4 4000000000",
                  "4000000000"},
        ValueCase{"ADwordIsAnUnsigned32BitValue", made(DWORD{7}, VT_UI4), "VT_UI4 7", "7"},
        ValueCase{"ASigned32BitValue", made(-7, VT_I4), "VT_I4 -7", "-7"},
        ValueCase{"AnUnsigned64BitValue", made(std::numeric_limits<std::uint64_t>::max(), VT_UI8),
                  "VT_UI8 18446744073709551615", "18446744073709551615"},
        ValueCase{"ASigned64BitValue", made(std::numeric_limits<std::int64_t>::min(), VT_I8),
                  "VT_I8 -9223372036854775808", "-9223372036854775808"},
        ValueCase{"A32BitFloat", made(1.5f, VT_R4), "VT_R4 1.5", "1.5"},
        ValueCase{"A64BitFloat", made(0.25, VT_R8), "VT_R8 0.25", "0.25"},
        ValueCase{"TextIsItsOwnString",
                  made(std::string("Gr\xC3\xBC\xC3\x9F"
                                   "e"),
                       VT_BSTR),
                  "VT_BSTR \"Gr\xC3\xBC\xC3\x9F"
                  "e\"",
                  "Gr\xC3\xBC\xC3\x9F"
                  "e"},
        ValueCase{"EmptyTextIsANullString", made("", VT_BSTR), "VT_BSTR null", ""},
        ValueCase{"AnIntegerAskedForAsTextIsConvertedByThePlatform", made(5, VT_BSTR), "VT_BSTR \"5\"", "5"},
        ValueCase{"AFloatAskedForAsTextUsesThePinnedLocale", made(1.5, VT_BSTR), "VT_BSTR \"1.5\"", "1.5"},
        ValueCase{"TrueAskedForAsTextIsAWord", made(true, VT_BSTR), "VT_BSTR \"True\"", "True"},
        ValueCase{"TextAskedForAsANumberIsParsed", made("42", VT_I4), "VT_I4 42", "42"},
        ValueCase{"ATypeThePlatformCannotReachKeepsTheNaturalOne", made(5, VT_DISPATCH), "VT_I4 5", "5"},
        ValueCase{"TextThatIsNoNumberStaysText", made("five", VT_I4), "VT_BSTR \"five\"", "five"}),
    [](const ::testing::TestParamInfo<ValueCase>& row) { return std::string(row.param.name); });

// A by-reference variant stores the target's address, and its text is the target's text.
TEST_F(VariantTest, AVariantThatRefersToAnotherWritesTheOthersText) {
    NARVVARIANT target(7, VT_I4);
    const NARVVARIANT reference(&target, VT_BYREF | VT_VARIANT);
    EXPECT_EQ(reference.vt, VT_BYREF | VT_VARIANT);
    EXPECT_EQ(reference.pvarVal, &target);
    EXPECT_EQ(reference.toString(), "7");
}

// Each assign frees the string held before it, so "new" is gone once "newer" is assigned and only
// one block remains.
TEST_F(VariantTest, AssigningGivesUpTheOldStringFirst) {
    NARVVARIANT variant("old", VT_BSTR);
    ASSERT_EQ(MallocSpy::held(), 1);
    variant.assign(std::int32_t{3});
    EXPECT_EQ(variantText(variant), "VT_I4 3");
    EXPECT_EQ(MallocSpy::held(), 0);
    variant.assign("new");
    variant.assign("newer");
    EXPECT_EQ(variantText(variant), "VT_BSTR \"newer\"");
    EXPECT_EQ(MallocSpy::held(), 1);
}

// Malformed UTF-8 throws before the old string is freed, so the variant and its single block stay
// as they were.
TEST_F(VariantTest, MalformedTextLeavesTheVariantAsItWas) {
    NARVVARIANT variant("kept", VT_BSTR);
    EXPECT_THROW(variant.assign("\xFF"), narv::core::UnicodeException);
    EXPECT_EQ(variantText(variant), "VT_BSTR \"kept\"");
    EXPECT_EQ(MallocSpy::held(), 1);
}

// toString on a string neither takes nor frees the variant's own block. The text converted from a
// number is temporary, and held stays at 1.
TEST_F(VariantTest, TheTextFormOfAStringLeavesItToTheVariant) {
    const NARVVARIANT variant("twice", VT_BSTR);
    EXPECT_EQ(variant.toString(), "twice");
    EXPECT_EQ(variant.toString(), "twice");
    EXPECT_EQ(MallocSpy::held(), 1);
    const NARVVARIANT number(12, VT_I4);
    EXPECT_EQ(number.toString(), "12");
    EXPECT_EQ(MallocSpy::held(), 1) << "the converted text was not freed";
}

// The first clear frees the string and empties the variant. A second clear frees nothing. Clearing
// VT_NULL leaves it as VT_NULL.
TEST_F(VariantTest, ClearingGivesUpTheStringOnceAndLeavesNullAlone) {
    NARVVARIANT variant("gone", VT_BSTR);
    variant.clear();
    EXPECT_EQ(variantText(variant), "VT_EMPTY");
    variant.clear();
    EXPECT_EQ(MallocSpy::held(), 0);

    NARVVARIANT null;
    null.vt = VT_NULL;
    null.clear();
    EXPECT_EQ(variantText(null), "VT_NULL");
}

// Moving leaves the source empty. Move assignment frees "replaced". At the end of the scope the
// one remaining block is freed, and no block is freed twice.
TEST_F(VariantTest, AMovedStringIsFreedOnceByItsNewOwner) {
    {
        NARVVARIANT first("moved", VT_BSTR);
        NARVVARIANT second(std::move(first));
        EXPECT_EQ(variantText(first), "VT_EMPTY");
        NARVVARIANT third("replaced", VT_BSTR);
        third = std::move(second);
        EXPECT_EQ(variantText(second), "VT_EMPTY");
        EXPECT_EQ(variantText(third), "VT_BSTR \"moved\"");
        EXPECT_EQ(MallocSpy::held(), 1);
    }
    EXPECT_EQ(MallocSpy::held(), 0);
    EXPECT_EQ(MallocSpy::secondFrees(), 0);
}

// The object starts with the test's reference, so the variant's reference makes 2. Reassigning the
// same object as IUnknown takes one reference and gives one up.
TEST_F(VariantTest, AReferenceIsHeldOnceAndGivenUpWithTheVariant) {
    support::ScriptedDispatch object;
    {
        NARVVARIANT variant(static_cast<IDispatch*>(&object), VT_DISPATCH);
        EXPECT_EQ(variant.pdispVal, &object);
        EXPECT_EQ(object.references, 2);
        variant.assign(static_cast<IUnknown*>(&object));
        EXPECT_EQ(variant.vt, VT_UNKNOWN);
        EXPECT_EQ(object.references, 2);
    }
    EXPECT_EQ(object.references, 1);
}

// fewest records the lowest count the object reached. A value of 1 means the new reference was
// taken before the old one was given up.
TEST_F(VariantTest, AssigningTheReferenceItHoldsKeepsTheObjectAlive) {
    support::ScriptedDispatch object;
    NARVVARIANT variant(static_cast<IDispatch*>(&object), VT_DISPATCH);
    object.Release(); // the variant holds the only reference now
    variant.assign(variant.pdispVal);
    EXPECT_EQ(object.references, 1);
    EXPECT_EQ(object.fewest, 1) << "the object was given up before it was taken again";
    object.AddRef(); // given up by the variant at the end
}

// A null pointer keeps its requested type with a null member; no reference is taken.
TEST_F(VariantTest, ANullReferenceIsHeldAsNull) {
    const NARVVARIANT dispatch(static_cast<IDispatch*>(nullptr), VT_DISPATCH);
    EXPECT_EQ(variantText(dispatch), "VT_DISPATCH null");
    const NARVVARIANT unknown(static_cast<IUnknown*>(nullptr), VT_UNKNOWN);
    EXPECT_EQ(variantText(unknown), "VT_UNKNOWN null");
}

// No fixture is used: COM is set up only around each step. A clear made while COM is not set up
// leaves the string in place. The last uninitialize runs only after the variant is empty, so its
// destructor has nothing to free.
TEST(VariantOutsideComTest, ClearingDoesNothingWhileComIsNotSetUp) {
    narv::sys::initializeCom();
    NARVVARIANT variant("kept", VT_BSTR);
    narv::sys::uninitializeCom();
    variant.clear();
    EXPECT_EQ(variantText(variant), "VT_BSTR \"kept\"");
    narv::sys::initializeCom();
    variant.clear();
    EXPECT_EQ(variantText(variant), "VT_EMPTY");
    narv::sys::uninitializeCom();
}

// Ten values give seven variants. The char16_t, the char and the pointer to an interface derived
// from IDispatch are skipped. A 16-bit -1 becomes VT_BOOL -1, and &target becomes a by-reference
// variant.
TEST_F(VariantTest, AListTakesTheValuesOfKnownTypesInOrderAndSkipsTheRest) {
    support::ScriptedDispatch object;
    NARVVARIANT target(1, VT_I4);
    NARVVARIANT handedOver("handed over", VT_BSTR);
    IWebBrowser2* derived = nullptr;
    {
        const auto list =
            toVariants(5, std::string("text"), u'x', 2.5, derived, static_cast<IDispatch*>(&object), &target,
                       std::move(handedOver), 'c', std::int16_t{-1});
        ASSERT_EQ(list.size(), 7u);
        EXPECT_EQ(variantText(list[0]), "VT_I4 5");
        EXPECT_EQ(variantText(list[1]), "VT_BSTR \"text\"");
        EXPECT_EQ(variantText(list[2]), "VT_R8 2.5");
        EXPECT_EQ(list[3].vt, VT_DISPATCH);
        EXPECT_EQ(list[3].pdispVal, &object);
        EXPECT_EQ(object.references, 2);
        EXPECT_EQ(list[4].vt, VT_BYREF | VT_VARIANT);
        EXPECT_EQ(list[4].pvarVal, &target);
        EXPECT_EQ(variantText(list[5]), "VT_BSTR \"handed over\"");
        EXPECT_EQ(variantText(list[6]), "VT_BOOL -1");
        EXPECT_EQ(variantText(handedOver), "VT_EMPTY");
        // The two blocks are "text" and "handed over"; the moved string now belongs to the list,
        // not to handedOver.
        EXPECT_EQ(MallocSpy::held(), 2);
    }
    // Destroying the list gives up the dispatch reference and frees both strings.
    EXPECT_EQ(object.references, 1);
    EXPECT_EQ(MallocSpy::held(), 0);
}
