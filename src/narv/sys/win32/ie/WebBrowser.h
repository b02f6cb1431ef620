// Making an IWebBrowser2 load a page: the address and the optional
// arguments turned into the platform's forms (BSTR, VARIANT, SAFEARRAY),
// one call, and everything made freed again. True only when the browser's
// method answered S_OK; a null browser gives false.
#pragma once

#include <cstdint>
#include <span>
#include <string>

struct IWebBrowser2;
struct tagSAFEARRAY;

namespace narv::sys::win32::com {
class NARVVARIANT;
}

namespace narv::sys::win32::ie {

// Navigate with the address and nothing in the four optional places.
bool navigate(IWebBrowser2* browser, const std::string& url);

// Navigate with the caller's four variants, which it takes over: they are
// cleared afterwards, whatever the outcome.
bool navigate(IWebBrowser2* browser, const std::string& url, com::NARVVARIANT* navigationFlags,
              com::NARVVARIANT* targetFrame, com::NARVVARIANT* postData, com::NARVVARIANT* headers);

// Navigate2 with the address, the flags, the target frame's name, the
// request body and the headers.
bool navigate2(IWebBrowser2* browser, const std::string& url, std::int32_t navigationFlags,
               const std::string& targetFrame, std::span<const std::uint8_t> postData,
               const std::string& headers);

// A one-dimensional SAFEARRAY from index 0 holding the bytes (VT_UI1), or
// one VT_UI1 variant per byte (VT_VARIANT); owned by the caller. Null when
// the array cannot be made or filled, or holds more than 2^32 - 1 bytes.
tagSAFEARRAY* toSafeArray(std::span<const std::uint8_t> data, bool asVariants);

} // namespace narv::sys::win32::ie
