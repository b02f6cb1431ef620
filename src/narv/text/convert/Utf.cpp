/*
 * Converts text between UTF-8 and UTF-16, checking each sequence and raising UnicodeException with
 * the offset where the bad sequence starts. terminateUtf16 builds the zero-terminated Utf16z that
 * platform calls receive, and the from functions turn null into empty text.
 */
#include "narv/text/convert/Utf.h"

#include <cstdint>

#include "narv/core/Exception.h"

namespace narv::text::convert {

using narv::core::UnicodeException;

namespace {

// For example, malformed("broken sequence", 3) raises "Invalid UTF: broken sequence at offset 3",
// where 3 is the offset of the lead byte.
[[noreturn]] void malformed(const char* what, std::size_t at) {
    throw UnicodeException(std::string("Invalid UTF: ") + what + " at offset " + std::to_string(at));
}

} // namespace

std::u16string toUtf16(std::string_view text) {
    std::u16string out;
    // No UTF-8 text needs more UTF-16 units than it has bytes, since four bytes become at most two
    // units.
    out.reserve(text.size());
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        }
        std::size_t length;
        char32_t cp;
        char32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            length = 2, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, cp = lead & 0x07, minimum = 0x10000;
        } else {
            malformed("unexpected byte", i);
        }
        // Checked before the loop reads text[i + k], so a truncated sequence never reads past the
        // end.
        if (n - i < length) {
            malformed("text ends inside a sequence", i);
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                malformed("broken sequence", i);
            }
            // For example, C3 A9 starts with cp = 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
            cp = (cp << 6) | (next & 0x3F);
        }
        // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogate
        // values and values above 0x10FFFF are rejected as well.
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            malformed("invalid code point", i);
        }
        // For example, 0x1F600 minus 0x10000 is 0xF600, which gives the units 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= n || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) {
                malformed("lone high surrogate", i);
            }
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the ++i skips the low
            // unit.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            malformed("lone low surrogate", i);
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

Utf16z terminateUtf16(std::u16string text) {
    // A default Utf16z, so get() is null rather than a pointer to an empty string.
    if (text.empty()) {
        return Utf16z();
    }
    if (text.back() != u'\0') {
        text.push_back(u'\0');
    }
    return Utf16z(std::move(text));
}

Utf16z toUtf16z(std::string_view text) { return terminateUtf16(toUtf16(text)); }

std::string fromUtf16z(const char16_t* text) {
    if (text == nullptr) {
        return {};
    }
    // The view stops at the first zero unit.
    return toUtf8(std::u16string_view(text));
}

std::string fromStringz(const char* text) { return text == nullptr ? std::string() : std::string(text); }

} // namespace narv::text::convert
