// Giving up a COM reference during clean-up.
#pragma once

#include <unknwn.h>

namespace narv::sys::win32::com {

// Releases the reference unless it is null. Whatever the release raises is
// dropped, so that a failing release never stops the caller's clean-up.
void safeRelease(IUnknown* reference) noexcept;

} // namespace narv::sys::win32::com
