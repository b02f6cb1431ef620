/*
 * Tests navigate, navigate2 and toSafeArray, and how NARVVARIANT takes an array, against a browser
 * whose answer is set per method name and which records each call with the variants it received.
 * Each fixture sets up COM through its scope base. Each check of MallocSpy::held expects the count
 * to be back at zero, so every string and array the wrappers make must be released by the end.
 * Navigate passes the four variants the caller gives by pointer and leaves them empty afterwards.
 * Navigate2 builds its own five places from text, a flag value and bytes.
 */
#include "narv/sys/win32/ie/WebBrowser.h"

#include "FakeBrowser.h"
#include "narv/core/Exception.h"
#include "narv/sys/win32/com/NARVVARIANT.h"
#include "support/ComScope.h"
#include "support/MallocSpy.h"
#include "support/MultiThreadedScope.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

using namespace narv::sys::win32::ie;
using narv::sys::win32::com::NARVVARIANT;
using support::MallocSpy;

namespace {

// A fresh browser is built for every test, so answers and records never carry over from one test
// to the next.
class WebBrowserTest : public support::ComScope {
protected:
    support::FakeBrowser browser;
};

// One row of the answer table: the HRESULT the browser gives to both Navigate and Navigate2, and
// the bool every wrapper must then return.
struct AnswerCase {
    const char* name;
    HRESULT answer;
    bool result;
};

// GoogleTest finds this by argument-dependent lookup, so a failing row prints by its name instead
// of as raw bytes.
void PrintTo(const AnswerCase& row, std::ostream* out) {
    *out << row.name;
}

class NavigateAnswerTest : public WebBrowserTest, public ::testing::WithParamInterface<AnswerCase> {};

} // namespace

// Each row drives all three call shapes. Only S_OK yields true: S_FALSE, though a success code,
// yields false like a failure does. The calls list shows that a false answer never stops the next
// call from reaching the browser.
TEST_P(NavigateAnswerTest, NavigationIsTrueOnlyForSOkAndLeavesNothingBehind) {
    const AnswerCase& row = GetParam();
    browser.answers["Navigate"] = row.answer;
    browser.answers["Navigate2"] = row.answer;
    EXPECT_EQ(navigate(&browser, "http://127.0.0.1/a"), row.result);

    // Four caller-owned variants, one of each kind the overload accepts; after the call each must
    // be left VT_EMPTY whatever the browser answered.
    NARVVARIANT flags(std::int32_t{2}, VT_I4);
    NARVVARIANT frame("_blank", VT_BSTR);
    NARVVARIANT body("x=1", VT_BSTR);
    NARVVARIANT headers("X-A: b", VT_BSTR);
    EXPECT_EQ(navigate(&browser, "http://127.0.0.1/b", &flags, &frame, &body, &headers), row.result);
    for (const NARVVARIANT* variant : {&flags, &frame, &body, &headers}) {
        EXPECT_EQ(variant->vt, VT_EMPTY) << "the variants given are cleared";
    }

    // Empty frame and header texts go with a two-byte body, so the check on held also covers the
    // array made from the bytes.
    const std::uint8_t post[] = {1, 2};
    EXPECT_EQ(navigate2(&browser, "http://127.0.0.1/c", 4, "", post, ""), row.result);
    EXPECT_EQ(browser.calls,
              (std::vector<std::string>{"Navigate(http://127.0.0.1/a)", "Navigate(http://127.0.0.1/b)",
                                        "Navigate2(http://127.0.0.1/c)"}));
    EXPECT_EQ(MallocSpy::held(), 0) << "every string and array made is freed";
}

// The name generator turns each row's name into the test's suffix, for example
// Rows/NavigateAnswerTest.NavigationIsTrueOnlyForSOkAndLeavesNothingBehind/SFalse.
INSTANTIATE_TEST_SUITE_P(Rows, NavigateAnswerTest,
                         ::testing::Values(AnswerCase{"SOk", S_OK, true},
                                           AnswerCase{"SFalse", S_FALSE, false},
                                           AnswerCase{"AFailure", E_ACCESSDENIED, false}),
                         [](const ::testing::TestParamInfo<AnswerCase>& row) {
                             return std::string(row.param.name);
                         });

// With no variants given, the same empty variant fills all four places, which is why each place
// pointer must equal the first one. An empty address goes as a null string, not as an empty one.
TEST_F(WebBrowserTest, NavigatePassesOneEmptyVariantInTheFourPlaces) {
    EXPECT_TRUE(navigate(&browser, ""));
    ASSERT_EQ(browser.navigations.size(), 1u);
    const auto& navigation = browser.navigations[0];
    EXPECT_TRUE(navigation.nullUrl) << "an empty address is a null string";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(navigation.places[i], navigation.places[0]);
        EXPECT_EQ(navigation.types[i], VT_EMPTY);
    }
}

// Equal pointers show that the caller's own VARIANTs are passed, not copies, in the order flags,
// frame, body, headers; the default-built body stays VT_EMPTY.
TEST_F(WebBrowserTest, TheVariantOverloadPassesTheCallersVariantsInOrder) {
    NARVVARIANT flags(std::int32_t{2}, VT_I4);
    NARVVARIANT frame("_self", VT_BSTR);
    NARVVARIANT body;
    NARVVARIANT headers("H: v", VT_BSTR);
    EXPECT_TRUE(navigate(&browser, "http://127.0.0.1/", &flags, &frame, &body, &headers));
    ASSERT_EQ(browser.navigations.size(), 1u);
    const auto& navigation = browser.navigations[0];
    EXPECT_EQ(navigation.places[0], &flags);
    EXPECT_EQ(navigation.places[1], &frame);
    EXPECT_EQ(navigation.places[2], &body);
    EXPECT_EQ(navigation.places[3], &headers);
    EXPECT_EQ(navigation.types[0], VT_I4);
    EXPECT_EQ(navigation.types[1], VT_BSTR);
    EXPECT_EQ(navigation.types[2], VT_EMPTY);
    EXPECT_EQ(navigation.types[3], VT_BSTR);
}

// The five places are the address, flags as VT_I4, the frame, the body as a SAFEARRAY of VT_UI1
// and the headers. The flag value 0x40 arrives unchanged and the body bytes arrive in order.
TEST_F(WebBrowserTest, Navigate2PassesTextsFlagsAndABodyOfBytes) {
    const std::uint8_t post[] = {'a', '=', '1'};
    EXPECT_TRUE(navigate2(&browser, "http://127.0.0.1/form", 0x40, "frame", post, "Content-Type: x"));
    ASSERT_EQ(browser.navigations2.size(), 1u);
    const auto& navigation = browser.navigations2[0];
    const VARTYPE expected[5] = {VT_BSTR, VT_I4, VT_BSTR, VT_ARRAY | VT_UI1, VT_BSTR};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(navigation.types[i], expected[i]) << "place " << i;
    }
    EXPECT_EQ(navigation.url, "http://127.0.0.1/form");
    EXPECT_EQ(navigation.flags, 0x40);
    EXPECT_FALSE(navigation.nullFrame);
    EXPECT_FALSE(navigation.nullHeaders);
    EXPECT_EQ(navigation.bodyElement, VT_UI1);
    EXPECT_EQ(navigation.body, (std::vector<unsigned char>{'a', '=', '1'}));
}

// Empty texts still go as VT_BSTR, but holding null strings; an empty body still goes as a
// zero-length byte array and not as VT_EMPTY.
TEST_F(WebBrowserTest, Navigate2WithEmptyTextsAndBodyStillPassesStringsAndAnArray) {
    EXPECT_TRUE(navigate2(&browser, "", 0, "", {}, ""));
    ASSERT_EQ(browser.navigations2.size(), 1u);
    const auto& navigation = browser.navigations2[0];
    EXPECT_EQ(navigation.types[0], VT_BSTR);
    EXPECT_EQ(navigation.types[2], VT_BSTR);
    EXPECT_EQ(navigation.types[4], VT_BSTR);
    EXPECT_TRUE(navigation.nullFrame);
    EXPECT_TRUE(navigation.nullHeaders);
    EXPECT_EQ(navigation.types[3], VT_ARRAY | VT_UI1);
    EXPECT_EQ(navigation.bodyElement, VT_UI1);
    EXPECT_TRUE(navigation.body.empty());
    EXPECT_EQ(MallocSpy::held(), 0);
}

namespace {

// A thread that had joined a multi-threaded apartment first: COM works while
// the variants leave what they hold alone.
class WebBrowserOutsideTest : public support::MultiThreadedScope {
protected:
    // Counts the blocks held while the browser has the call.
    struct CountingBrowser : support::FakeBrowser {
        // Starts at -1 so that a row where Navigate2 was never reached can be told apart from a
        // count of zero.
        long heldDuringCall = -1;
        HRESULT STDMETHODCALLTYPE Navigate2(VARIANT* url, VARIANT* flags, VARIANT* frame, VARIANT* body,
                                            VARIANT* headers) override {
            // Sampled inside the call, this is what the wrapper holds at that moment, before it
            // frees anything.
            heldDuringCall = MallocSpy::held();
            return FakeBrowser::Navigate2(url, flags, frame, body, headers);
        }
    };
};

} // namespace

// Each row uses a fresh CountingBrowser. A refused call must still free everything. In the third
// row the headers cannot be converted, so UnicodeException is thrown after three of the places are
// already made; the browser must never be called, and held must still return to zero, so those
// earlier blocks are released while the exception unwinds.
TEST_F(WebBrowserOutsideTest, Navigate2FreesWhatItMadeWhateverTheAnswerAndWhenALaterPlaceRaises) {
    struct Row {
        const char* name;
        HRESULT answer;
        const char* headers;
        bool raises;
    };
    const Row rows[] = {
        {"SOk", S_OK, "Content-Type: x", false},
        {"AFailure", E_ACCESSDENIED, "Content-Type: x", false},
        // The address, the frame's name and the body are made by then.
        {"HeadersThatAreNotUtf8RaiseBeforeTheCall", S_OK, "\xFF", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CountingBrowser browser;
        browser.answers["Navigate2"] = row.answer;
        const std::uint8_t post[] = {'a', '=', '1'};
        const auto call = [&] {
            return navigate2(&browser, "http://127.0.0.1/form", 0x40, "frame", post, row.headers);
        };
        if (row.raises) {
            EXPECT_THROW(call(), narv::core::UnicodeException);
            EXPECT_TRUE(browser.calls.empty());
        } else {
            // The wrapper's bool follows the answer: true only for S_OK.
            EXPECT_EQ(call(), row.answer == S_OK);
            EXPECT_EQ(browser.heldDuringCall, 5) << "three strings, the array and its bytes";
        }
        EXPECT_EQ(MallocSpy::held(), 0);
    }
}

// No fixture here, so COM is started and stopped by hand. The inner block makes frame die before
// uninitializeCom. A null browser makes every wrapper return false, yet the frame given to the
// variant overload is still left VT_EMPTY.
TEST(WebBrowserNullTest, ANullBrowserIsNotNavigatedAndTheVariantsAreStillTakenOver) {
    narv::sys::initializeCom();
    {
        NARVVARIANT frame("_self", VT_BSTR);
        EXPECT_FALSE(navigate(nullptr, "http://127.0.0.1/"));
        EXPECT_FALSE(navigate(nullptr, "http://127.0.0.1/", nullptr, &frame, nullptr, nullptr));
        EXPECT_EQ(frame.vt, VT_EMPTY);
        EXPECT_FALSE(navigate2(nullptr, "http://127.0.0.1/", 0, "", {}, ""));
    }
    narv::sys::uninitializeCom();
}

namespace {

// A row for toSafeArray: the bytes to copy, and whether each element should be a VARIANT holding a
// VT_UI1 instead of a plain byte.
struct ArrayCase {
    const char* name;
    std::vector<std::uint8_t> data;
    bool asVariants;
};

void PrintTo(const ArrayCase& row, std::ostream* out) {
    *out << row.name;
}

class SafeArrayTest : public support::ComScope, public ::testing::WithParamInterface<ArrayCase> {};

} // namespace

// The array must be one-dimensional and start at index zero, with an upper bound of size minus
// one. For the NoBytes rows that is -1, so the element loop never runs.
TEST_P(SafeArrayTest, TheArrayHoldsEachByteFromIndexZero) {
    const ArrayCase& row = GetParam();
    SAFEARRAY* array = toSafeArray(row.data, row.asVariants);
    ASSERT_NE(array, nullptr);
    VARTYPE element = VT_EMPTY;
    ASSERT_EQ(SafeArrayGetVartype(array, &element), S_OK);
    EXPECT_EQ(element, row.asVariants ? VT_VARIANT : VT_UI1);
    EXPECT_EQ(SafeArrayGetDim(array), 1u);
    EXPECT_EQ(SafeArrayGetElemsize(array), row.asVariants ? sizeof(VARIANT) : 1u);
    // Both bounds start at values no valid answer can have, so a bound that is never written fails
    // the checks below.
    LONG lower = -1;
    LONG upper = -2;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, static_cast<LONG>(row.data.size()) - 1);
    for (LONG i = 0; i <= upper; ++i) {
        if (row.asVariants) {
            NARVVARIANT value;
            // value is a NARVVARIANT, so the copy that SafeArrayGetElement writes into it is
            // released at the end of each pass and held can still reach zero.
            ASSERT_EQ(SafeArrayGetElement(array, &i, static_cast<VARIANT*>(&value)), S_OK);
            EXPECT_EQ(value.vt, VT_UI1);
            EXPECT_EQ(value.bVal, row.data[i]);
        } else {
            std::uint8_t value = 0;
            ASSERT_EQ(SafeArrayGetElement(array, &i, &value), S_OK);
            EXPECT_EQ(value, row.data[i]);
        }
    }
    // toSafeArray leaves the array with the caller; destroying it here is what brings held back to
    // zero.
    EXPECT_EQ(SafeArrayDestroy(array), S_OK);
    EXPECT_EQ(MallocSpy::held(), 0);
}

// AllByteValues takes the lowest and highest byte values and both sides of the sign boundary, so
// no byte may change in the copy.
INSTANTIATE_TEST_SUITE_P(Rows, SafeArrayTest,
                         ::testing::Values(ArrayCase{"ThreeBytes", {1, 2, 3}, false},
                                           ArrayCase{"ThreeBytesAsVariants", {1, 2, 3}, true},
                                           ArrayCase{"AllByteValues", {0, 0x7F, 0x80, 0xFF}, false},
                                           ArrayCase{"NoBytes", {}, false},
                                           ArrayCase{"NoBytesAsVariants", {}, true}),
                         [](const ::testing::TestParamInfo<ArrayCase>& row) {
                             return std::string(row.param.name);
                         });

namespace {

using ArrayVariantTest = support::ComScope;

} // namespace

// arrayBlocks is what the array alone holds. After assign the count equals it, so the old string
// is gone; once the variant leaves scope the count reaches zero, so the variant now owns the
// array.
TEST_F(ArrayVariantTest, AssigningAnArrayGivesUpTheOldValueAndTakesTheElementType) {
    const std::uint8_t bytes[] = {9, 8};
    SAFEARRAY* array = toSafeArray(bytes, false);
    const long arrayBlocks = MallocSpy::held();
    {
        NARVVARIANT variant("old text", VT_BSTR);
        variant.assign(array);
        EXPECT_EQ(variant.vt, VT_ARRAY | VT_UI1);
        EXPECT_EQ(variant.parray, array);
        EXPECT_EQ(MallocSpy::held(), arrayBlocks) << "the old string is freed";
    }
    EXPECT_EQ(MallocSpy::held(), 0) << "the variant destroyed its array";
}

// When the caller names VT_ARRAY | VT_VARIANT, that type is kept.
TEST_F(ArrayVariantTest, AnArrayOfVariantsGivesVtArrayOfVariant) {
    const std::uint8_t bytes[] = {1};
    NARVVARIANT variant(toSafeArray(bytes, true), VARTYPE(VT_ARRAY | VT_VARIANT));
    EXPECT_EQ(variant.vt, VT_ARRAY | VT_VARIANT);
}

// When only VT_ARRAY is named, the element type is read from the array itself, which gives VT_UI1
// here.
TEST_F(ArrayVariantTest, ATypeThePlatformCannotReachKeepsTheArraysOwnType) {
    NARVVARIANT variant(toSafeArray({}, false), VARTYPE(VT_ARRAY));
    EXPECT_EQ(variant.vt, VT_ARRAY | VT_UI1);
    EXPECT_NE(variant.parray, nullptr);
}

// A null array has no element type to read, so vt stays plain VT_ARRAY.
TEST_F(ArrayVariantTest, ANullArrayAddsNoElementType) {
    NARVVARIANT variant;
    variant.assign(static_cast<SAFEARRAY*>(nullptr));
    EXPECT_EQ(variant.vt, VT_ARRAY);
}
