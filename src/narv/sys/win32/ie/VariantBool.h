// Truth values as the browser's interfaces take them.
#pragma once

#include <wtypes.h>

namespace narv::sys::win32::ie {

constexpr VARIANT_BOOL variantBool(bool on) {
    return on ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace narv::sys::win32::ie
