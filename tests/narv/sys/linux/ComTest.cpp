/*
 * On Linux the COM calls do nothing: comInitialized reports false both after initializing and
 * after uninitializing.
 */
#include "narv/sys/Com.h"

#include <gtest/gtest.h>

TEST(LinuxComTest, ThereIsNoApartmentToJoin) {
    narv::sys::initializeCom();
    EXPECT_FALSE(narv::sys::comInitialized());
    narv::sys::uninitializeCom();
    EXPECT_FALSE(narv::sys::comInitialized());
}
