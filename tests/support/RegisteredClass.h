// Puts a class factory for a class identity into this process's COM class
// table for as long as it lives. Creating an object of that class in the
// registered context then gets the object that the test hands in (asked
// for the wanted interface), or the failure the test scripts, instead of
// the platform's own object. With Internet Explorer's identity in the
// local-server context, this is how the tests stand a double in for the
// browser without ever starting it.
#pragma once

#include <objbase.h>
#include <vector>

namespace support {

class RegisteredClass : public IClassFactory {
public:
    RegisteredClass(const CLSID& clsid, DWORD context, IUnknown* object, HRESULT answer = S_OK)
        : object_(object), answer_(answer) {
        registration = CoRegisterClassObject(clsid, this, context, REGCLS_MULTIPLEUSE, &cookie_);
    }
    ~RegisteredClass() {
        if (registration == S_OK) {
            CoRevokeClassObject(cookie_);
        }
    }
    RegisteredClass(const RegisteredClass&) = delete;
    RegisteredClass& operator=(const RegisteredClass&) = delete;

    // S_OK when the class table took the factory; a test must not create
    // the class otherwise.
    HRESULT registration = E_FAIL;
    // The interfaces asked of CreateInstance, in order.
    std::vector<IID> asked;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory lives in the test's scope; COM's references are not
    // counted.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        asked.push_back(riid);
        *out = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        if (answer_ != S_OK || object_ == nullptr) {
            return answer_;
        }
        return object_->QueryInterface(riid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    IUnknown* object_;
    HRESULT answer_;
    DWORD cookie_ = 0;
};

} // namespace support
