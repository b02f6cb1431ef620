// UTF-8 text to and from the platform's BSTR strings.
//
// A null BSTR stands for empty text, both ways.
#pragma once

#include <objbase.h>
#include <oleauto.h>
#include <string>
#include <string_view>

namespace narv::sys::win32::com {

// A new BSTR of the text, which the caller frees with freeBstr; null for
// empty text and when the allocation fails. A zero character ends the copy.
BSTR toBstr(std::string_view text);

// The text of b, which the call takes over and frees on every way out, also
// when the conversion raises narv::core::UnicodeException. Null gives empty
// text; zero units that the length counts are kept.
std::string fromBstr(BSTR b);

// The text of a BSTR that its holder keeps (a variant's own string): as
// fromBstr, without freeing it.
std::string readBstr(BSTR b);

// Frees b; null is skipped.
void freeBstr(BSTR b) noexcept;

} // namespace narv::sys::win32::com
