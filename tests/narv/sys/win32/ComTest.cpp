#include "narv/sys/Com.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <windows.h>

using namespace narv::sys;

namespace {

enum class Apartment { none, single, multi };

const char* nameOf(Apartment apartment) {
    switch (apartment) {
    case Apartment::none:
        return "none";
    case Apartment::single:
        return "single-threaded";
    case Apartment::multi:
        return "multi-threaded";
    }
    return "?";
}

// The calling thread's apartment, probed without changing it: asking for a
// multi-threaded apartment fails in a single-threaded one, and a successful
// request is given back at once.
Apartment apartment() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (result == RPC_E_CHANGED_MODE) {
        return Apartment::single;
    }
    if (result == S_OK || result == S_FALSE) {
        CoUninitialize();
    }
    return result == S_FALSE ? Apartment::multi : Apartment::none;
}

struct ApartmentCase {
    const char* name;
    Apartment before; // what the thread had joined by itself first
    int initializes;  // calls of initializeCom
    bool initialized; // comInitialized() after them
    Apartment joined; // the apartment after them
    Apartment after;  // the apartment after uninitializeCom
};

void PrintTo(const ApartmentCase& row, std::ostream* out) {
    *out << row.name;
}

class ComApartmentTest : public ::testing::TestWithParam<ApartmentCase> {};

} // namespace

TEST_P(ComApartmentTest, LeavesOnlyWhatItJoined) {
    const ApartmentCase& row = GetParam();
    // The program joins on its main thread, and so do the cases: each one
    // starts and ends with the thread in no apartment.
    ASSERT_STREQ(nameOf(apartment()), nameOf(Apartment::none));
    if (row.before != Apartment::none) {
        ASSERT_EQ(CoInitializeEx(nullptr, row.before == Apartment::single ? COINIT_APARTMENTTHREADED
                                                                          : COINIT_MULTITHREADED),
                  S_OK);
    }
    for (int i = 0; i < row.initializes; ++i) {
        initializeCom();
    }
    EXPECT_EQ(comInitialized(), row.initialized);
    EXPECT_STREQ(nameOf(apartment()), nameOf(row.joined));

    uninitializeCom();
    EXPECT_FALSE(comInitialized());
    EXPECT_STREQ(nameOf(apartment()), nameOf(row.after));
    if (row.before != Apartment::none) {
        CoUninitialize();
    }
    EXPECT_STREQ(nameOf(apartment()), nameOf(Apartment::none));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ComApartmentTest,
    ::testing::Values(ApartmentCase{"AFreshThreadJoinsASingleThreadedApartmentAndLeavesIt", Apartment::none,
                                    1, true, Apartment::single, Apartment::none},
                      ApartmentCase{
                          "AThreadAlreadyInASingleThreadedApartmentCountsAsJoinedAndKeepsItsOwnJoin",
                          Apartment::single, 1, true, Apartment::single, Apartment::single},
                      ApartmentCase{"AThreadInAMultiThreadedApartmentFailsAndIsNotTakenOutOfIt",
                                    Apartment::multi, 1, false, Apartment::multi, Apartment::multi},
                      ApartmentCase{"ASecondInitializeWhileJoinedNeedsNoSecondLeave", Apartment::none, 2,
                                    true, Apartment::single, Apartment::none},
                      ApartmentCase{"LeavingWithoutJoiningDoesNothing", Apartment::single, 0, false,
                                    Apartment::single, Apartment::single}),
    [](const ::testing::TestParamInfo<ApartmentCase>& row) { return std::string(row.param.name); });

TEST(ComTest, TheApartmentCanBeJoinedAndLeftTwice) {
    ASSERT_STREQ(nameOf(apartment()), nameOf(Apartment::none));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        initializeCom();
        EXPECT_TRUE(comInitialized());
        EXPECT_STREQ(nameOf(apartment()), nameOf(Apartment::single));
        uninitializeCom();
        EXPECT_FALSE(comInitialized());
        EXPECT_STREQ(nameOf(apartment()), nameOf(Apartment::none));
    }
}
