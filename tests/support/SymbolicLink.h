// Makes a symbolic link for a Win32 test, or says why it cannot be made
// here. Wine 8's CreateSymbolicLinkW reports success and makes nothing, so
// the link is looked for before it counts as made. Win32 only.
#pragma once

#include "narv/text/convert/Utf.h"

#include <string>
#include <windows.h>

namespace support {

// Empty when the link at link leading to target is there; otherwise why not.
inline std::string makeSymbolicLink(const std::string& link, const std::string& target, bool folder) {
    const auto linkName = narv::text::convert::toUtf16z(link);
    const auto targetName = narv::text::convert::toUtf16z(target);
    const auto* linkWide = reinterpret_cast<const wchar_t*>(linkName.get());
    DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
    if (folder) {
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    }
    if (!CreateSymbolicLinkW(linkWide, reinterpret_cast<const wchar_t*>(targetName.get()), flags)) {
        return "no symbolic links here (error " + std::to_string(GetLastError()) + ")";
    }
    const DWORD attributes = GetFileAttributesW(linkWide);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return "the system reports a symbolic link made, but none is there (Wine makes none)";
    }
    return {};
}

} // namespace support
