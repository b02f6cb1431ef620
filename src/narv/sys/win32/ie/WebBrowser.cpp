#include "narv/sys/win32/ie/WebBrowser.h"

#include "narv/sys/win32/com/Bstr.h"
#include "narv/sys/win32/com/NARVVARIANT.h"
#include "narv/sys/win32/ie/Owned.h"

#include <cstddef>
#include <cstring>
#include <exdisp.h>
#include <limits>
#include <oleauto.h>

namespace narv::sys::win32::ie {

using com::NARVVARIANT;

namespace {

// Clears a variant when it goes out of scope.
struct ClearedVariant {
    VARIANT value;
    ClearedVariant() { VariantInit(&value); }
    ~ClearedVariant() { VariantClear(&value); }
    ClearedVariant(const ClearedVariant&) = delete;
    ClearedVariant& operator=(const ClearedVariant&) = delete;
};

// Clears the variants when it goes out of scope, in their order, through
// the platform: a variant's own clearing does nothing while COM is not set
// up by this program, though the thread may use it.
template <std::size_t Count> struct ClearedVariants {
    NARVVARIANT* variants[Count];
    ~ClearedVariants() {
        for (NARVVARIANT* variant : variants) {
            if (variant != nullptr) {
                VariantClear(variant);
            }
        }
    }
};

// Gives the array's storage back when it goes out of scope.
struct ArrayAccess {
    SAFEARRAY* array;
    ~ArrayAccess() { SafeArrayUnaccessData(array); }
};

} // namespace

bool navigate(IWebBrowser2* browser, const std::string& url) {
    if (browser == nullptr) {
        return false;
    }
    // Declared in this order, so the variant is cleared before the address
    // is freed.
    const OwnedBstr address(com::toBstr(url));
    ClearedVariant empty;
    VARIANT* const nothing = &empty.value;
    return browser->Navigate(address.get(), nothing, nothing, nothing, nothing) == S_OK;
}

bool navigate(IWebBrowser2* browser, const std::string& url, NARVVARIANT* navigationFlags,
              NARVVARIANT* targetFrame, NARVVARIANT* postData, NARVVARIANT* headers) {
    // Declared in this order, so the variants are cleared before the address
    // is freed, whatever happens.
    const OwnedBstr address(com::toBstr(url));
    const ClearedVariants<4> takenOver{{navigationFlags, targetFrame, postData, headers}};
    if (browser == nullptr) {
        return false;
    }
    return browser->Navigate(address.get(), navigationFlags, targetFrame, postData, headers) == S_OK;
}

bool navigate2(IWebBrowser2* browser, const std::string& url, std::int32_t navigationFlags,
               const std::string& targetFrame, std::span<const std::uint8_t> postData,
               const std::string& headers) {
    if (browser == nullptr) {
        return false;
    }
    // Cleared in this order whatever happens, which frees the strings and
    // destroys the array; also those already made when a later one raises.
    NARVVARIANT address;
    NARVVARIANT flags;
    NARVVARIANT frame;
    NARVVARIANT body;
    NARVVARIANT header;
    const ClearedVariants<5> made{{&address, &flags, &frame, &body, &header}};
    address = NARVVARIANT(url, VT_BSTR);
    flags = NARVVARIANT(navigationFlags, VT_I4);
    frame = NARVVARIANT(targetFrame, VT_BSTR);
    // The platform cannot convert to VT_ARRAY without an element type, so
    // the body goes as VT_ARRAY | VT_UI1.
    body = NARVVARIANT(toSafeArray(postData, false), VT_ARRAY);
    header = NARVVARIANT(headers, VT_BSTR);
    return browser->Navigate2(&address, &flags, &frame, &body, &header) == S_OK;
}

SAFEARRAY* toSafeArray(std::span<const std::uint8_t> data, bool asVariants) {
    if (data.size() > std::numeric_limits<ULONG>::max()) {
        return nullptr;
    }
    SAFEARRAYBOUND bound;
    bound.cElements = static_cast<ULONG>(data.size());
    bound.lLbound = 0;
    SAFEARRAY* array = SafeArrayCreate(asVariants ? VT_VARIANT : VT_UI1, 1, &bound);
    if (array == nullptr) {
        return nullptr;
    }
    void* storage = nullptr;
    if (FAILED(SafeArrayAccessData(array, &storage))) {
        SafeArrayDestroy(array);
        return nullptr;
    }
    {
        const ArrayAccess access{array};
        if (!asVariants) {
            if (!data.empty()) {
                std::memcpy(storage, data.data(), data.size());
            }
        } else {
            // Elements are whole VARIANTs (24 bytes on 64-bit Windows); a
            // VT_UI1 variant owns nothing, so a copy of it is safe.
            auto* elements = static_cast<VARIANT*>(storage);
            for (std::size_t i = 0; i < data.size(); ++i) {
                elements[i] = NARVVARIANT(data[i], VT_UI1);
            }
        }
    }
    return array;
}

} // namespace narv::sys::win32::ie
