// Text conversions at the border to the platform.
//
// Every text of the program is UTF-8 (std::string). UTF-16 exists only for
// the length of one platform call.
#pragma once

#include <string>
#include <string_view>

namespace narv::text::convert {

// A zero-terminated UTF-16 string that owns its storage. get() is null for
// empty text, so a platform call receives no string at all rather than an
// empty one. Keep the holder alive until the call that receives get() returns.
class Utf16z {
public:
    Utf16z() = default;
    explicit Utf16z(std::u16string terminated) : units_(std::move(terminated)) {}

    const char16_t* get() const noexcept { return units_.empty() ? nullptr : units_.data(); }
    // Units before the terminating zero.
    std::size_t size() const noexcept { return units_.empty() ? 0 : units_.size() - 1; }

private:
    std::u16string units_; // empty, or ending with one zero unit
};

// UTF-8 to UTF-16; raises narv::core::UnicodeException for malformed text.
std::u16string toUtf16(std::string_view text);
// UTF-16 to UTF-8; raises narv::core::UnicodeException for a lone surrogate.
std::string toUtf8(std::u16string_view text);
// Null for empty text; the text itself when its last unit is already zero;
// otherwise the text with one zero unit appended.
Utf16z terminateUtf16(std::u16string text);
// terminateUtf16(toUtf16(text)).
Utf16z toUtf16z(std::string_view text);
// The units before the first zero unit as UTF-8; null gives empty text.
std::string fromUtf16z(const char16_t* text);
// The bytes before the first zero byte, unconverted; null gives empty text.
std::string fromStringz(const char* text);

} // namespace narv::text::convert
