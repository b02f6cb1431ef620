// An automation object written for tests: it counts its references, records
// every call it receives (arguments in the order given, named arguments)
// and answers as the test scripts it. It lives on the test's stack: the
// last Release does not destroy it, the test reads the count instead.
#pragma once

#include "support/VariantText.h"

#include <algorithm>
#include <functional>
#include <map>
#include <oaidl.h>
#include <string>
#include <vector>

namespace support {

class ScriptedDispatch : public IDispatch {
public:
    struct Call {
        DISPID member;
        WORD flags;
        std::vector<std::string> arguments; // variantText of each, as handed over
        std::vector<DISPID> named;
        LCID locale;
        bool nullIdentity;
    };

    // Answers Invoke; may fill the result and the exception information.
    using Answer = std::function<HRESULT(const Call&, VARIANT* result, EXCEPINFO* exception)>;

    // Names GetIDsOfNames resolves; any other name gives DISP_E_UNKNOWNNAME.
    std::map<std::wstring, DISPID> members;
    Answer answer = [](const Call&, VARIANT*, EXCEPINFO*) { return S_OK; };
    std::vector<Call> calls;
    std::vector<std::wstring> namesAsked;
    LONG references = 1;
    LONG fewest = 1; // the lowest count reached
    // When set, every Release appends the object, so that a test sees the order.
    std::vector<const ScriptedDispatch*>* releases = nullptr;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IDispatch)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
    ULONG STDMETHODCALLTYPE Release() override {
        fewest = std::min(fewest, --references);
        if (releases != nullptr) {
            releases->push_back(this);
        }
        return static_cast<ULONG>(references);
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        HRESULT result = S_OK;
        for (UINT i = 0; i < count; ++i) {
            namesAsked.emplace_back(names[i] == nullptr ? L"" : names[i]);
            const auto found = members.find(namesAsked.back());
            ids[i] = found == members.end() ? DISPID_UNKNOWN : found->second;
            if (found == members.end()) {
                result = DISP_E_UNKNOWNNAME;
            }
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT*) override {
        Call call{member, flags, {}, {}, locale, IsEqualGUID(riid, IID_NULL) != 0};
        for (UINT i = 0; i < parameters->cArgs; ++i) {
            call.arguments.push_back(variantText(parameters->rgvarg[i]));
        }
        for (UINT i = 0; i < parameters->cNamedArgs; ++i) {
            call.named.push_back(parameters->rgdispidNamedArgs[i]);
        }
        calls.push_back(call);
        return answer(calls.back(), result, exception);
    }
};

} // namespace support
