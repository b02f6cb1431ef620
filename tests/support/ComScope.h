// A test that works in the main thread's COM apartment, joined for each
// case and left after it, with the task allocator counted.
#pragma once

#include "narv/sys/Com.h"
#include "support/MallocSpy.h"

#include <gtest/gtest.h>

namespace support {

class ComScope : public ::testing::Test {
protected:
    void SetUp() override {
        narv::sys::initializeCom();
        ASSERT_TRUE(narv::sys::comInitialized());
        MallocSpy::start();
    }
    void TearDown() override {
        EXPECT_EQ(MallocSpy::secondFrees(), 0) << "a block of the task allocator was freed twice";
        MallocSpy::stop();
        narv::sys::uninitializeCom();
    }
};

} // namespace support
