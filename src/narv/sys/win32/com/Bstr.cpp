/*
 * Converts UTF-8 text to BSTRs and back through UTF-16; fromBstr frees its argument through a
 * local owner whose destructor runs both on return and when readBstr raises.
 */
#include "narv/sys/win32/com/Bstr.h"

#include "narv/sys/win32/Wide.h"
#include "narv/text/convert/Utf.h"

namespace narv::sys::win32::com {

using narv::text::convert::toUtf16z;
using narv::text::convert::toUtf8;

BSTR toBstr(std::string_view text) {
    if (text.empty()) {
        return nullptr;
    }
    // toUtf16z gives zero-terminated text and SysAllocString copies up to the first zero, so
    // "a\0b" becomes "a".
    return SysAllocString(wide(toUtf16z(text)));
}

std::string readBstr(BSTR b) {
    if (b == nullptr) {
        return {};
    }
    // The length comes from SysStringLen rather than the first zero, so embedded zero units
    // survive into the UTF-8 result.
    return toUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(b), SysStringLen(b)));
}

std::string fromBstr(BSTR b) {
    struct Owner {
        BSTR b;
        ~Owner() { freeBstr(b); }
    } owner{b};
    return readBstr(owner.b);
}

void freeBstr(BSTR b) noexcept {
    if (b != nullptr) {
        SysFreeString(b);
    }
}

} // namespace narv::sys::win32::com
