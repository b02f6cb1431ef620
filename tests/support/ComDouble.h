// Base of the COM test doubles: a reference count that tests read, a
// QueryInterface that answers the identities a double is given, and a
// failure for every call that the code under test should not make.
//
// Doubles live in the test's own scope: the last Release does not delete,
// so a test can see the count fall to 0 and below (an extra release).
#pragma once

#include <gtest/gtest.h>
#include <oaidl.h>
#include <objbase.h>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace support {

// ASCII text of a wide string, for the call log ("?" for other units).
inline std::string narrow(const wchar_t* text) {
    std::string result;
    for (; text != nullptr && *text != L'\0'; ++text) {
        result += *text < 0x80 ? static_cast<char>(*text) : '?';
    }
    return result;
}

template <class Interface> class ComDouble : public Interface {
public:
    ComDouble() = default;
    ComDouble(const ComDouble&) = delete;
    ComDouble& operator=(const ComDouble&) = delete;
    virtual ~ComDouble() = default;

    // Held by whoever made the double: a test expects 1 when the code under
    // test has given back everything it took.
    LONG references = 1;
    // Further interfaces that QueryInterface hands out (with a reference
    // added to the object that answers).
    std::vector<std::pair<IID, IUnknown*>> others;
    int queries = 0;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        ++queries;
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        const bool dispatch = std::is_base_of_v<IDispatch, Interface> && riid == IID_IDispatch;
        if (riid == IID_IUnknown || dispatch || riid == __uuidof(Interface)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        for (auto& [id, object] : others) {
            if (riid == id) {
                *out = object;
                object->AddRef();
                return S_OK;
            }
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override {
        if (references <= 0) {
            ADD_FAILURE() << "released once more than referenced";
        }
        return static_cast<ULONG>(--references);
    }

protected:
    static HRESULT unexpected(const char* method) {
        ADD_FAILURE() << "unexpected call of " << method;
        return E_NOTIMPL;
    }
};

// The same for interfaces built on IDispatch, whose late-bound members
// the code under test never calls.
template <class Interface> class DispatchDouble : public ComDouble<Interface> {
public:
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return this->unexpected(__func__); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
        return this->unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return this->unexpected(__func__);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return this->unexpected(__func__);
    }
};

} // namespace support
