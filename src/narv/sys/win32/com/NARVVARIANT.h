// The program's variant: exactly the platform's VARIANT, so that it goes
// unchanged to the platform's variant functions and into the arguments of
// an automation call.
//
// A variant owns what it holds: the string of a VT_BSTR, one reference of a
// VT_DISPATCH or VT_UNKNOWN (a by-reference variant owns nothing). A copy
// would share that and free it twice, so variants only move, and a variant
// clears itself when it ends.
#pragma once

#include <cstdint>
#include <objbase.h>
#include <oleauto.h>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace narv::sys::win32::com {

class NARVVARIANT : public VARIANT {
public:
    // All zero: VT_EMPTY.
    NARVVARIANT() noexcept;

    // The value in its member with its natural type (see assign), then, when
    // the requested type differs, converted by the platform in place; a
    // conversion the platform refuses keeps the natural type and value.
    template <class Value> NARVVARIANT(const Value& value, VARTYPE requested) : NARVVARIANT() {
        assign(value);
        changeTo(requested);
    }

    NARVVARIANT(NARVVARIANT&& other) noexcept;
    NARVVARIANT& operator=(NARVVARIANT&& other) noexcept;
    NARVVARIANT(const NARVVARIANT&) = delete;
    NARVVARIANT& operator=(const NARVVARIANT&) = delete;
    ~NARVVARIANT();

    // Replaces the content; what the variant owned is given up first. The
    // natural types: VT_BOOL (true is -1) for bool and for a signed 16-bit
    // value, which is taken as a VARIANT_BOOL unchanged; VT_UI1, VT_I1,
    // VT_UI2, VT_UI4, VT_I4, VT_UI8, VT_I8, VT_R4, VT_R8 for the numbers;
    // VT_BSTR for text (empty text: a null string); VT_DISPATCH and
    // VT_UNKNOWN for references, which get one AddRef (null stays null);
    // VT_BYREF | VT_VARIANT for a pointer to another variant.
    void assign(bool value);
    void assign(std::uint8_t value);
    void assign(std::int8_t value);
    void assign(std::uint16_t value);
    void assign(std::int16_t value);
    void assign(std::uint32_t value);
    void assign(std::int32_t value);
    // On this platform long is 32 bits (LONG, DWORD, ULONG).
    void assign(unsigned long value) { assign(static_cast<std::uint32_t>(value)); }
    void assign(long value) { assign(static_cast<std::int32_t>(value)); }
    void assign(std::uint64_t value);
    void assign(std::int64_t value);
    void assign(float value);
    void assign(double value);
    void assign(std::string_view text);
    void assign(const char* text) { assign(std::string_view(text == nullptr ? "" : text)); }
    void assign(IDispatch* reference);
    void assign(IUnknown* reference);
    void assign(NARVVARIANT* target);
    // VT_ARRAY with the array's element type; the variant owns the array
    // (NARVVARIANTSafeArray.cpp).
    void assign(SAFEARRAY* array);

    // Gives up the string or reference through the platform, leaving
    // VT_EMPTY. Does nothing to VT_EMPTY and VT_NULL, nor while COM is not
    // set up (what the variant owns then stays unfreed).
    void clear() noexcept;

    // Text as its own string; empty for VT_EMPTY and VT_NULL; any other
    // type as the platform writes it as text (booleans in the words of the
    // language settings), or empty when the platform cannot.
    std::string toString() const;

private:
    void changeTo(VARTYPE requested);
    void hold(VARTYPE type);
};

namespace detail {

// The value types a list of variants takes, matched on their exact type: a
// reference typed as an interface derived from IDispatch is not one of them.
template <class T>
inline constexpr bool isVariantValue =
    std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::int8_t> ||
    std::is_same_v<T, std::uint16_t> || std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::uint32_t> ||
    std::is_same_v<T, std::int32_t> || std::is_same_v<T, unsigned long> || std::is_same_v<T, long> ||
    std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, double> || std::is_same_v<T, std::string> || std::is_same_v<T, std::string_view> ||
    std::is_same_v<T, const char*> || std::is_same_v<T, char*> ||
    (std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>) || std::is_same_v<T, IDispatch*> ||
    std::is_same_v<T, IUnknown*> || std::is_same_v<T, NARVVARIANT*>;

template <class Value> void appendVariant(std::vector<NARVVARIANT>& list, Value&& value) {
    using T = std::remove_cvref_t<Value>;
    if constexpr (std::is_same_v<T, NARVVARIANT>) {
        static_assert(std::is_rvalue_reference_v<Value&&> && !std::is_const_v<std::remove_reference_t<Value>>,
                      "the list takes the variant over: hand it in with std::move");
        list.push_back(std::move(value));
    } else if constexpr (isVariantValue<T>) {
        NARVVARIANT variant;
        variant.assign(value);
        list.push_back(std::move(variant));
    }
}

} // namespace detail

// One variant for each value of a type above, with its natural type, in the
// order of the values; a variant among them is taken over. A value of any
// other type makes no element and leaves the others as they are.
template <class... Values> std::vector<NARVVARIANT> toVariants(Values&&... values) {
    std::vector<NARVVARIANT> list;
    list.reserve(sizeof...(values));
    (detail::appendVariant(list, std::forward<Values>(values)), ...);
    return list;
}

} // namespace narv::sys::win32::com
