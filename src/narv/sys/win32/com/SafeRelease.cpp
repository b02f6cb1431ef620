#include "narv/sys/win32/com/SafeRelease.h"

namespace narv::sys::win32::com {

void safeRelease(IUnknown* reference) noexcept {
    if (reference == nullptr) {
        return;
    }
    try {
        reference->Release();
    } catch (...) {
        // A release that fails has nothing left to give back.
    }
}

} // namespace narv::sys::win32::com
