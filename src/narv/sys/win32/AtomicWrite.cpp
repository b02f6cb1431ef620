#include "narv/sys/AtomicWrite.h"

#include "narv/core/Exception.h"
#include "narv/sys/win32/SystemMessage.h"
#include "narv/text/convert/Utf.h"

#include <windows.h>

namespace narv::sys {

namespace {

// Where the caller failed, not this helper, is what the report names.
[[noreturn]] void fail(const std::string& path, unsigned long code,
                       std::source_location where = std::source_location::current()) {
    throw narv::core::IOException(path + " :: " + win32::systemMessage(code), where);
}

LPCWSTR wide(const narv::text::convert::Utf16z& text) {
    return reinterpret_cast<LPCWSTR>(text.get());
}

bool writeAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

} // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes) {
    const auto target = narv::text::convert::toUtf16z(path);
    const auto temporary = narv::text::convert::toUtf16z(path + ".tmp");
    HANDLE handle = CreateFileW(wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        fail(path, GetLastError());
    }
    if (!writeAll(handle, bytes) || !FlushFileBuffers(handle)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        DeleteFileW(wide(temporary));
        fail(path, error);
    }
    CloseHandle(handle);
    if (!MoveFileExW(wide(temporary), wide(target), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(wide(temporary));
        fail(path, error);
    }
}

} // namespace narv::sys
