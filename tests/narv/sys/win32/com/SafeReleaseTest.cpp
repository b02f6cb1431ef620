/*
 * Checks that safeRelease calls Release exactly once and keeps any exception raised by Release
 * from escaping, and that it skips a null pointer.
 */
#include "narv/sys/win32/com/SafeRelease.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace narv::sys::win32::com;

namespace {

// Counts its releases; the one built to fail raises from Release.
class CountingObject : public IUnknown {
public:
    explicit CountingObject(bool failing) : failing_(failing) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override {
        ++releases;
        if (failing_) {
            throw std::runtime_error("release failed");
        }
        return 0;
    }

    int releases = 0;

private:
    bool failing_;
};

} // namespace

// Each pass uses a new object; the raising pass shows the exception stays inside safeRelease after
// the single call.
TEST(SafeReleaseTest, ReleasesOnceAndLetsNoFailureOut) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "a release that raises" : "a release that succeeds");
        CountingObject object(failing);
        EXPECT_NO_THROW(safeRelease(&object));
        EXPECT_EQ(object.releases, 1);
    }
}

TEST(SafeReleaseTest, NoReferenceIsSkipped) {
    EXPECT_NO_THROW(safeRelease(nullptr));
}
