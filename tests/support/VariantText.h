// A variant's type and raw member as text, read straight from the member
// (not through the platform's conversions): "VT_I4 5", "VT_BSTR \"five\"",
// "VT_BSTR null", "VT_DISPATCH 0x...".
#pragma once

#include "narv/text/convert/Utf.h"

#include <cstdio>
#include <oleauto.h>
#include <string>

namespace support {

// Each case reads the member that the type tag selects and prints it as a number, text or pointer,
// so a test sees exactly what was handed over; a tag not listed prints as "vt " and its number,
// e.g. "vt 8204".
inline std::string variantText(const VARIANT& v) {
    // A null pointer prints as "null" rather than in the platform's own form for %p, so tests can
    // compare it as a fixed word.
    const auto pointer = [](const void* p) {
        char text[32];
        std::snprintf(text, sizeof text, "%p", p);
        return std::string(p == nullptr ? "null" : text);
    };
    // %g drops a trailing zero fraction, so 5.0 prints "5" and 0.25 prints "0.25"; a VT_R4 value
    // is widened to double before printing.
    const auto number = [](double n) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", n);
        return std::string(text);
    };
    switch (v.vt) {
    case VT_EMPTY:
        return "VT_EMPTY";
    case VT_NULL:
        return "VT_NULL";
    // A VARIANT_BOOL holds true as -1, so true prints as "VT_BOOL -1".
    case VT_BOOL:
        return "VT_BOOL " + std::to_string(v.boolVal);
    case VT_UI1:
        return "VT_UI1 " + std::to_string(v.bVal);
    // cVal is a char, and std::to_string prints it as a number, not as a character.
    case VT_I1:
        return "VT_I1 " + std::to_string(v.cVal);
    case VT_UI2:
        return "VT_UI2 " + std::to_string(v.uiVal);
    case VT_I2:
        return "VT_I2 " + std::to_string(v.iVal);
    case VT_UI4:
        return "VT_UI4 " + std::to_string(v.ulVal);
    case VT_I4:
        return "VT_I4 " + std::to_string(v.lVal);
    case VT_UI8:
        return "VT_UI8 " + std::to_string(v.ullVal);
    case VT_I8:
        return "VT_I8 " + std::to_string(v.llVal);
    case VT_R4:
        return "VT_R4 " + number(v.fltVal);
    case VT_R8:
        return "VT_R8 " + number(v.dblVal);
    // The length comes from SysStringLen rather than from a terminating zero, so a zero char16
    // inside the string is kept in the text.
    case VT_BSTR:
        return v.bstrVal == nullptr
                   ? "VT_BSTR null"
                   : "VT_BSTR \"" +
                         narv::text::convert::toUtf8(std::u16string_view(
                             reinterpret_cast<const char16_t*>(v.bstrVal), SysStringLen(v.bstrVal))) +
                         "\"";
    case VT_DISPATCH:
        return "VT_DISPATCH " + pointer(v.pdispVal);
    case VT_UNKNOWN:
        return "VT_UNKNOWN " + pointer(v.punkVal);
    // Only the address of the referenced variant is shown, not its contents.
    case VT_BYREF | VT_VARIANT:
        return "VT_BYREF|VT_VARIANT " + pointer(v.pvarVal);
    default:
        return "vt " + std::to_string(v.vt);
    }
}

} // namespace support
