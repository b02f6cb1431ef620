// The zero-terminated UTF-16 text of a conversion, as the W functions of
// the platform take it (null for empty text).
#pragma once

#include "narv/text/convert/Utf.h"

namespace narv::sys::win32 {

inline const wchar_t* wide(const narv::text::convert::Utf16z& text) {
    return reinterpret_cast<const wchar_t*>(text.get());
}

} // namespace narv::sys::win32
