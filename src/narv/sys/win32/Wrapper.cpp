/*
 * Windows versions of environment-variable expansion and module file-name lookup, converting
 * between UTF-8 and UTF-16.
 */
#include "narv/sys/Wrapper.h"

#include "narv/text/convert/Utf.h"

#include <vector>
#include <windows.h>

namespace narv::sys {

using narv::text::convert::toUtf16z;
using narv::text::convert::toUtf8;

std::string expandEnvironment(std::string_view text) {
    const auto source = toUtf16z(text);
    const auto* from = reinterpret_cast<const wchar_t*>(source.get());
    // Called with no buffer, the function returns the size needed in units, terminator included. A
    // result of 0 means failure and gives empty text.
    const DWORD needed = ExpandEnvironmentStringsW(from, nullptr, 0);
    if (needed == 0) {
        return {};
    }
    std::vector<wchar_t> buffer(needed);
    ExpandEnvironmentStringsW(from, buffer.data(), needed);
    std::u16string_view units(reinterpret_cast<const char16_t*>(buffer.data()), buffer.size());
    return toUtf8(units.substr(0, units.find(u'\0')));
}

std::string moduleFileName(ModuleHandle module) {
    // GetModuleFileNameW truncates a path that does not fit and returns the
    // buffer's size: grow the buffer until the whole path fits.
    constexpr DWORD largest = 1 << 16;
    // The buffer starts at MAX_PATH (260) units and doubles each round: 520, 1040 and so on up to
    // 66560. That last size is at or above the limit, so its result is returned even if the path
    // was cut short.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const auto size = static_cast<DWORD>(buffer.size());
        const DWORD written = GetModuleFileNameW(static_cast<HMODULE>(module), buffer.data(), size);
        // 0 means the call failed; an empty string is returned rather than an error.
        if (written == 0) {
            return {};
        }
        if (written < size || size >= largest) {
            return toUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(buffer.data()), written));
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace narv::sys
