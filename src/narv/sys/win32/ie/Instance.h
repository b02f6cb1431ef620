// Creating a COM object for a wanted interface, and asking an object for
// another of its interfaces. Both give null on failure and raise nothing;
// the interface's identity is the one its declaration carries.
#pragma once

#include "narv/sys/Com.h"

#include <cstdint>
#include <objbase.h>

namespace narv::sys::win32::ie {

// A new object of the class, asked for I; null when CoCreateInstance fails.
// The caller owns the reference.
template <class I>
I* createInstance(GUID clsid, std::uint32_t context) {
    void* result = nullptr;
    const HRESULT hr = CoCreateInstance(clsid, nullptr, context, __uuidof(I), &result);
    if (failed(hr)) {
        return nullptr;
    }
    return static_cast<I*>(result);
}

// The object's I, with a reference the caller owns; null for a null object
// or when QueryInterface fails. The caller's own reference is untouched.
template <class I>
I* queryAs(IUnknown* object) {
    if (object == nullptr) {
        return nullptr;
    }
    void* result = nullptr;
    const HRESULT hr = object->QueryInterface(__uuidof(I), &result);
    if (!succeeded(hr)) {
        return nullptr;
    }
    return static_cast<I*>(result);
}

} // namespace narv::sys::win32::ie
