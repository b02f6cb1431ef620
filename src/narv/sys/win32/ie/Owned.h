// Holders that give up a COM reference or a BSTR when they go out of scope,
// so that every path out of a function, an exception's included, gives
// back what the function took.
#pragma once

#include "narv/sys/win32/com/Bstr.h"
#include "narv/sys/win32/com/SafeRelease.h"

#include <memory>
#include <objbase.h>

namespace narv::sys::win32::ie {

struct SafeRelease {
    void operator()(IUnknown* reference) const noexcept { com::safeRelease(reference); }
};

// One reference on an interface; null holds nothing.
template <class I>
using Owned = std::unique_ptr<I, SafeRelease>;

struct FreeBstr {
    void operator()(OLECHAR* text) const noexcept { com::freeBstr(text); }
};

// A BSTR made for a call; null holds nothing.
using OwnedBstr = std::unique_ptr<OLECHAR, FreeBstr>;

} // namespace narv::sys::win32::ie
