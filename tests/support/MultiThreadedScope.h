// A test on a thread that had joined a multi-threaded apartment before the
// program tried to join COM: COM works there, but comInitialized() is false,
// so variants leave what they hold alone. The task allocator is counted.
#pragma once

#include "narv/sys/Com.h"
#include "support/MallocSpy.h"

#include <gtest/gtest.h>
#include <objbase.h>

namespace support {

class MultiThreadedScope : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        joined_ = true;
        narv::sys::initializeCom();
        ASSERT_FALSE(narv::sys::comInitialized());
        MallocSpy::start();
    }
    void TearDown() override {
        EXPECT_EQ(MallocSpy::secondFrees(), 0) << "a block of the task allocator was freed twice";
        MallocSpy::stop();
        narv::sys::uninitializeCom();
        if (joined_) {
            CoUninitialize();
        }
    }

private:
    bool joined_ = false;
};

} // namespace support
