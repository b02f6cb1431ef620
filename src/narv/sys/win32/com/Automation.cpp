#include "narv/sys/win32/com/Automation.h"

#include "narv/core/Exception.h"
#include "narv/sys/Com.h"
#include "narv/sys/win32/com/Bstr.h"
#include "narv/sys/win32/com/COMException.h"
#include "narv/sys/win32/com/SafeRelease.h"

#include <algorithm>
#include <string>

namespace narv::sys::win32::com {

namespace {

void checkObject(IDispatch* dispatch) {
    if (dispatch == nullptr) {
        throw COMException("No automation object to call.", E_POINTER);
    }
}

// Frees every string the callee left in the record and gives the text of
// the description (freed also when it cannot be converted) when asked for.
std::string takeStrings(EXCEPINFO& exception, bool describe) {
    if (describe && exception.pfnDeferredFillIn != nullptr) {
        exception.pfnDeferredFillIn(&exception);
    }
    freeBstr(exception.bstrSource);
    freeBstr(exception.bstrHelpFile);
    if (!describe) {
        freeBstr(exception.bstrDescription);
        return {};
    }
    return fromBstr(exception.bstrDescription);
}

// The name of the object's type, empty when it gives no type information.
std::string typeNameOf(IDispatch* dispatch) {
    ITypeInfo* info = nullptr;
    if (failed(dispatch->GetTypeInfo(0, 0, &info)) || info == nullptr) {
        return {};
    }
    struct Holder {
        ITypeInfo* info;
        ~Holder() { safeRelease(info); }
    } holder{info};
    BSTR name = nullptr;
    info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    return fromBstr(name);
}

// The object a variant holds, with its reference, which the caller now
// owns; null when it holds none (anything else stays the variant's).
IDispatch* takeObject(NARVVARIANT&& holder) {
    if (holder.vt != VT_DISPATCH) {
        return nullptr;
    }
    IDispatch* const object = holder.pdispVal;
    holder.vt = VT_EMPTY;
    holder.pdispVal = nullptr;
    return object;
}

} // namespace

NARVVARIANT invoke(DISPID memberId, WORD flags, IDispatch* dispatch, std::vector<NARVVARIANT>& arguments) {
    checkObject(dispatch);
    std::reverse(arguments.begin(), arguments.end());
    DISPID putValue = DISPID_PROPERTYPUT;
    DISPPARAMS parameters = {};
    if (!arguments.empty()) {
        parameters.rgvarg = arguments.data();
        parameters.cArgs = static_cast<UINT>(arguments.size());
        if ((flags & DISPATCH_PROPERTYPUT) != 0) {
            parameters.rgdispidNamedArgs = &putValue;
            parameters.cNamedArgs = 1;
        }
    }
    NARVVARIANT result;
    EXCEPINFO exception = {};
    const HRESULT status = dispatch->Invoke(memberId, IID_NULL, LOCALE_SYSTEM_DEFAULT, flags, &parameters,
                                            &result, &exception, nullptr);
    for (NARVVARIANT& argument : arguments) {
        argument.clear();
    }
    if (failed(status)) {
        result.clear();
        throw COMException(takeStrings(exception, true), status);
    }
    takeStrings(exception, false);
    return result;
}

NARVVARIANT invoke(DISPID memberId, WORD flags, IDispatch* dispatch, std::vector<NARVVARIANT>&& arguments) {
    return invoke(memberId, flags, dispatch, arguments);
}

NARVVARIANT invokeByName(std::string_view name, WORD flags, IDispatch* dispatch,
                         std::vector<NARVVARIANT>& arguments) {
    checkObject(dispatch);
    struct Name {
        BSTR text;
        ~Name() { freeBstr(text); }
    } member{toBstr(name)};
    DISPID memberId = DISPID_UNKNOWN;
    const HRESULT found =
        dispatch->GetIDsOfNames(IID_NULL, &member.text, 1, LOCALE_SYSTEM_DEFAULT, &memberId);
    if (succeeded(found) && memberId != DISPID_UNKNOWN) {
        return invoke(memberId, flags, dispatch, arguments);
    }
    throw narv::core::MissingMemberException(typeNameOf(dispatch), std::string(name));
}

NARVVARIANT invokeByName(std::string_view name, WORD flags, IDispatch* dispatch,
                         std::vector<NARVVARIANT>&& arguments) {
    return invokeByName(name, flags, dispatch, arguments);
}

namespace detail {

void setElementProperty(IDispatch* dispatch, std::string_view name, std::vector<NARVVARIANT> key,
                        std::vector<NARVVARIANT> values) {
    // The collection and the element are given back by Release, not by
    // their variants, which leave them alone while COM is not set up here.
    IDispatch* const collection = takeObject(invokeByName(name, DISPATCH_PROPERTYGET, dispatch));
    if (collection == nullptr) {
        return;
    }
    runThenRelease(collection, [&] {
        IDispatch* const element = takeObject(invoke(DISPID_VALUE, DISPATCH_PROPERTYGET, collection, key));
        if (element == nullptr) {
            return;
        }
        runThenRelease(element, [&] { invoke(DISPID_VALUE, DISPATCH_PROPERTYPUT, element, values); });
    });
}

} // namespace detail

} // namespace narv::sys::win32::com
