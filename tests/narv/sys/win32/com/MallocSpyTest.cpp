// The spy that the COM tests count the task allocator with: it sees what
// they rely on it to see, a second free above all.
#include "support/MallocSpy.h"

#include "narv/sys/Com.h"

#include <gtest/gtest.h>
#include <oleauto.h>

using support::MallocSpy;

namespace {

struct SpyCase {
    const char* name;
    void (*run)(BSTR& older); // older: a string made before the spy started
    long held;        // blocks still held after run
    bool freedTwice;  // a free of a freed block seen
};

void PrintTo(const SpyCase& row, std::ostream* out) {
    *out << row.name;
}

class MallocSpyTest : public ::testing::TestWithParam<SpyCase> {
protected:
    void SetUp() override {
        narv::sys::initializeCom();
        ASSERT_TRUE(narv::sys::comInitialized());
    }
    void TearDown() override { narv::sys::uninitializeCom(); }
};

TEST_P(MallocSpyTest, SeesWhatIsHeldAndWhatIsFreedTwice) {
    const SpyCase& row = GetParam();
    BSTR older = SysAllocString(L"older");
    MallocSpy::start();
    row.run(older);
    const long held = MallocSpy::held();
    const long secondFrees = MallocSpy::secondFrees();
    MallocSpy::stop();
    SysFreeString(older); // unless the row freed it
    EXPECT_EQ(held, row.held);
    EXPECT_EQ(secondFrees > 0, row.freedTwice) << secondFrees << " second frees";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MallocSpyTest,
    ::testing::Values(
        SpyCase{"AStringFreedOnceIsNoLongerHeld",
                [](BSTR&) {
                    BSTR b = SysAllocString(L"once");
                    SysFreeString(b);
                },
                0, false},
        SpyCase{"AStringNotFreedIsHeld", [](BSTR&) { SysAllocString(L"kept"); }, 1, false},
        SpyCase{"AStringFreedTwiceIsSeen",
                [](BSTR&) {
                    BSTR b = SysAllocString(L"twice");
                    SysFreeString(b);
                    SysFreeString(b);
                },
                0, true},
        SpyCase{"AStringFreedTwiceIsSeenWhenAnotherWasMadeMeanwhile",
                [](BSTR&) {
                    BSTR b = SysAllocString(L"first");
                    SysFreeString(b);
                    SysAllocString(L"other"); // the first's place, were it given back
                    SysFreeString(b);
                },
                1, true},
        SpyCase{"AnArrayDestroyedTwiceIsSeen",
                [](BSTR&) {
                    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, 0, 4);
                    SafeArrayDestroy(array);
                    SafeArrayDestroy(array);
                },
                0, true},
        SpyCase{"AStringMadeLongerIsHeldOnceAndFreedOnce",
                [](BSTR&) {
                    BSTR b = SysAllocString(L"short");
                    SysReAllocString(&b, L"a good deal longer than before, so that it moves");
                    SysFreeString(b);
                },
                0, false},
        SpyCase{"AStringOfBeforeTheStartFreedMeanwhileCountsForNothing", [](BSTR& older) {
                    // (Wine 8 crashes on an older block while the spy has
                    // seen none of its own yet.)
                    SysFreeString(SysAllocString(L"first"));
                    SysFreeString(older);
                    older = nullptr;
                },
                0, false}),
    [](const ::testing::TestParamInfo<SpyCase>& row) { return std::string(row.param.name); });

} // namespace
