/*
 * Checks on boundary rows that succeeded and failed split HRESULT values by sign: zero, one and
 * the largest value succeed, while -1, E_FAIL and the smallest value fail, with failed always the
 * opposite of succeeded.
 */
#include "narv/sys/Com.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

using namespace narv::sys;

TEST(ComTest, HresultsOfZeroAndAboveAreSuccesses) {
    struct Row {
        std::int32_t result;
        bool success;
    };
    const Row rows[] = {
        {0, true},                                         // S_OK
        {1, true},                                         // S_FALSE
        {std::numeric_limits<std::int32_t>::max(), true},  //
        {-1, false},                                       //
        {static_cast<std::int32_t>(0x80004005u), false},   // E_FAIL
        {std::numeric_limits<std::int32_t>::min(), false}, //
    };
    for (const Row& row : rows) {
        // Adds the row's value to any failure message.
        SCOPED_TRACE(row.result);
        EXPECT_EQ(succeeded(row.result), row.success);
        EXPECT_EQ(failed(row.result), !row.success);
    }
}
