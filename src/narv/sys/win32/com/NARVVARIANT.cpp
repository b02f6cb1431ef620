/*
 * Implements the owning VARIANT wrapper. Moves copy the raw bits and zero the source, so a string
 * or reference has exactly one owner. Every assign goes through hold, which frees the old content
 * before the new type is set. clear, changeTo and toString hand the work to the platform's variant
 * functions.
 */
#include "narv/sys/win32/com/NARVVARIANT.h"

#include "narv/sys/Com.h"
#include "narv/sys/win32/com/Bstr.h"

#include <cstring>

namespace narv::sys::win32::com {

// Identical size, alignment and layout let a vector of these be passed as a VARIANT array, for
// example in DISPPARAMS.
static_assert(sizeof(NARVVARIANT) == sizeof(VARIANT) && alignof(NARVVARIANT) == alignof(VARIANT));
static_assert(std::is_standard_layout_v<NARVVARIANT>);

namespace {

void zero(VARIANT& variant) {
    std::memset(&variant, 0, sizeof(VARIANT));
}

} // namespace

NARVVARIANT::NARVVARIANT() noexcept : VARIANT() {
    zero(*this);
}

// After the bit copy, other becomes VT_EMPTY, so its destructor frees nothing this variant now
// owns.
NARVVARIANT::NARVVARIANT(NARVVARIANT&& other) noexcept : VARIANT(other) {
    zero(other);
}

NARVVARIANT& NARVVARIANT::operator=(NARVVARIANT&& other) noexcept {
    // Without this check, clear would free the content and the copy that follows would then
    // restore freed pointers.
    if (this != &other) {
        clear();
        static_cast<VARIANT&>(*this) = other;
        zero(other);
    }
    return *this;
}

NARVVARIANT::~NARVVARIANT() {
    clear();
}

void NARVVARIANT::hold(VARTYPE type) {
    // An empty variant has nothing to free, so clear is skipped; any other type is released before
    // vt changes.
    if (vt != VT_EMPTY) {
        clear();
    }
    vt = type;
}

void NARVVARIANT::assign(bool value) {
    hold(VT_BOOL);
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
}

void NARVVARIANT::assign(std::uint8_t value) {
    hold(VT_UI1);
    bVal = value;
}

void NARVVARIANT::assign(std::int8_t value) {
    hold(VT_I1);
    cVal = value;
}

void NARVVARIANT::assign(std::uint16_t value) {
    hold(VT_UI2);
    uiVal = value;
}

void NARVVARIANT::assign(std::int16_t value) {
    // The number goes into boolVal as it is: -1 gives VARIANT_TRUE, 0 gives VARIANT_FALSE, and 1
    // stays 1.
    hold(VT_BOOL);
    boolVal = value;
}

void NARVVARIANT::assign(std::uint32_t value) {
    hold(VT_UI4);
    ulVal = value;
}

void NARVVARIANT::assign(std::int32_t value) {
    hold(VT_I4);
    lVal = value;
}

void NARVVARIANT::assign(std::uint64_t value) {
    hold(VT_UI8);
    ullVal = value;
}

void NARVVARIANT::assign(std::int64_t value) {
    hold(VT_I8);
    llVal = value;
}

void NARVVARIANT::assign(float value) {
    hold(VT_R4);
    fltVal = value;
}

void NARVVARIANT::assign(double value) {
    hold(VT_R8);
    dblVal = value;
}

void NARVVARIANT::assign(std::string_view text) {
    // Made before the old content goes, so that malformed text leaves the
    // variant as it was.
    BSTR string = toBstr(text);
    // The string already exists here, so if toBstr raised on malformed text the old content would
    // still be intact.
    hold(VT_BSTR);
    bstrVal = string;
}

void NARVVARIANT::assign(IDispatch* reference) {
    // The new reference is taken before the old one is given up: they may
    // be the same object, held only by this variant.
    if (reference != nullptr) {
        reference->AddRef();
    }
    hold(VT_DISPATCH);
    pdispVal = reference;
}

void NARVVARIANT::assign(IUnknown* reference) {
    if (reference != nullptr) {
        reference->AddRef();
    }
    hold(VT_UNKNOWN);
    punkVal = reference;
}

void NARVVARIANT::assign(NARVVARIANT* target) {
    // VariantClear does not free what a VT_BYREF variant points to, so target stays owned by its
    // holder.
    hold(VT_BYREF | VT_VARIANT);
    pvarVal = target;
}

void NARVVARIANT::changeTo(VARTYPE requested) {
    if (vt != requested) {
        // Source and destination are the same variant; a refused conversion leaves it unchanged
        // because the result code is not checked.
        VariantChangeType(this, this, VARIANT_ALPHABOOL, requested);
    }
}

void NARVVARIANT::clear() noexcept {
    // Without COM set up, VariantClear is not called and vt keeps its type.
    if (!comInitialized() || vt == VT_EMPTY || vt == VT_NULL) {
        return;
    }
    VariantClear(this);
}

std::string NARVVARIANT::toString() const {
    if (vt == VT_EMPTY || vt == VT_NULL) {
        return {};
    }
    if (vt == VT_BSTR) {
        return readBstr(bstrVal);
    }
    // VariantChangeType clears its destination first, so the destination must start as a valid
    // VT_EMPTY.
    VARIANT text;
    zero(text);
    if (failed(VariantChangeType(&text, const_cast<NARVVARIANT*>(this), VARIANT_ALPHABOOL | VARIANT_LOCALBOOL,
                                 VT_BSTR))) {
        return {};
    }
    // fromBstr takes over the converted string and frees it; the variant's own content is left
    // untouched.
    return fromBstr(text.bstrVal);
}

} // namespace narv::sys::win32::com
