// The reference-counted base of the program's own COM objects.
//
// An object is made with new, starts with one reference (its creator's) and
// destroys itself in the Release that takes the last one; nothing else ever
// deletes it.
#pragma once

#include <objidl.h>
#include <windows.h>

namespace narv::sys::win32::com {

// The identities QueryInterface answers besides IUnknown's: the interface's
// own and those of its bases, nearest first.
template <class Interface> struct InterfaceIds;

template <> struct InterfaceIds<IStream> {
    static constexpr const IID* ids[] = {&IID_IStream, &IID_ISequentialStream};
};

template <class Interface> class Implements : public Interface {
public:
    Implements() = default;
    Implements(const Implements&) = delete;
    Implements& operator=(const Implements&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) noexcept override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (!answers(riid)) {
            return E_NOINTERFACE;
        }
        Interface* face = this;
        face->AddRef();
        *ppv = face;
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() noexcept override {
        return static_cast<ULONG>(InterlockedIncrement(&refCount));
    }

    ULONG STDMETHODCALLTYPE Release() noexcept override {
        const LONG count = InterlockedDecrement(&refCount);
        if (count != 0) {
            return static_cast<ULONG>(count);
        }
        if (!finalized) {
            finalized = true;
            delete this;
        }
        return 0;
    }

    // Late binding is refused: these carry the IDispatch names, but no
    // interface table leads to them.
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* pctinfo) noexcept {
        if (pctinfo != nullptr) {
            *pctinfo = 0;
        }
        return E_NOTIMPL;
    }
    virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) noexcept {
        if (ppTInfo != nullptr) {
            *ppTInfo = nullptr;
        }
        return E_NOTIMPL;
    }
    virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) noexcept {
        return E_NOTIMPL;
    }
    virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                             UINT*) noexcept {
        return DISP_E_UNKNOWNNAME;
    }

protected:
    virtual ~Implements() = default;

private:
    static bool answers(REFIID riid) {
        if (IsEqualGUID(riid, IID_IUnknown)) {
            return true;
        }
        for (const IID* id : InterfaceIds<Interface>::ids) {
            if (IsEqualGUID(riid, *id)) {
                return true;
            }
        }
        return false;
    }

    LONG refCount = 1;
    bool finalized = false;
};

} // namespace narv::sys::win32::com
