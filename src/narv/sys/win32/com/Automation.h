// Late-bound calls of automation objects through IDispatch: methods,
// property reads and writes by member number or name.
//
// Calls go to the object with IID_NULL and the system's default locale.
// Failures raise: COMException with the callee's description and the
// HRESULT, MissingMemberException for a name the object does not know.
#pragma once

#include "narv/sys/win32/com/NARVVARIANT.h"

#include <oaidl.h>
#include <string_view>
#include <utility>
#include <vector>

namespace narv::sys::win32::com {

// Calls member memberId with flags (DISPATCH_METHOD, DISPATCH_PROPERTYGET,
// DISPATCH_PROPERTYPUT) and the arguments in natural order. The call
// consumes them: the list is reversed in place (the platform wants the last
// argument first) and every element is cleared. A property write names its
// argument DISPID_PROPERTYPUT. The result belongs to the caller. A null
// dispatch raises COMException (E_POINTER) and leaves the arguments alone.
NARVVARIANT invoke(DISPID memberId, WORD flags, IDispatch* dispatch, std::vector<NARVVARIANT>& arguments);
NARVVARIANT invoke(DISPID memberId, WORD flags, IDispatch* dispatch,
                   std::vector<NARVVARIANT>&& arguments = {});

// As invoke, with the member found by name. A name the object does not
// resolve raises MissingMemberException naming the object's type (empty
// without type information) and the member; the arguments stay the caller's.
NARVVARIANT invokeByName(std::string_view name, WORD flags, IDispatch* dispatch,
                         std::vector<NARVVARIANT>& arguments);
NARVVARIANT invokeByName(std::string_view name, WORD flags, IDispatch* dispatch,
                         std::vector<NARVVARIANT>&& arguments = {});

namespace detail {

void setElementProperty(IDispatch* dispatch, std::string_view name, std::vector<NARVVARIANT> key,
                        std::vector<NARVVARIANT> values);

template <class Key, class... Values>
void setElementProperty(IDispatch* dispatch, std::string_view name, Key&& key, Values&&... values) {
    setElementProperty(dispatch, name, toVariants(std::forward<Key>(key)),
                       toVariants(std::forward<Values>(values)...));
}

} // namespace detail

// Writes the named property from values of the types toVariants takes. With
// no value or one value the property itself is written. With more, the
// property holds a collection: the first value picks an element (the
// collection's default member) and the others are written into the
// element's default member; a property or element that holds no object ends
// the write quietly. A caller that received a pack of values forwards it as
// it is: setProperty(dispatch, name, std::forward<Values>(values)...).
template <class... Values> void setProperty(IDispatch* dispatch, std::string_view name, Values&&... values) {
    if constexpr (sizeof...(Values) <= 1) {
        invokeByName(name, DISPATCH_PROPERTYPUT, dispatch, toVariants(std::forward<Values>(values)...));
    } else {
        detail::setElementProperty(dispatch, name, std::forward<Values>(values)...);
    }
}

// Runs the action, then releases the reference (unless it is null), also
// when the action raises; the action's exception then passes on.
template <class Action> void runThenRelease(IUnknown* reference, Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (...) {
        if (reference != nullptr) {
            reference->Release();
        }
        throw;
    }
    if (reference != nullptr) {
        reference->Release();
    }
}

// Runs the action, then clears the variant, which the caller handed over,
// also when the action raises.
template <class Action> void runThenClear(NARVVARIANT variant, Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (...) {
        variant.clear();
        throw;
    }
    variant.clear();
}

} // namespace narv::sys::win32::com
