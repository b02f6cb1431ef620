#include "narv/sys/AtomicWrite.h"

#include "narv/sys/FileError.h"
#include "narv/sys/win32/Wide.h"
#include "narv/text/convert/Utf.h"

#include <windows.h>

namespace narv::sys {

namespace {

using win32::wide;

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

void writeFileAtomically(const std::string& path, std::string_view bytes, bool flushToDisk) {
    const auto target = narv::text::convert::toUtf16z(path);
    // A fresh name, so no file of the user's is ever overwritten on the way.
    static unsigned long counter = 0;
    narv::text::convert::Utf16z temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    for (int attempt = 0; handle == INVALID_HANDLE_VALUE && attempt < 16; ++attempt) {
        const std::string name = path + "." + std::to_string(GetCurrentProcessId()) + "-" +
                                 std::to_string(GetTickCount()) + "-" + std::to_string(++counter) + ".tmp";
        temporary = narv::text::convert::toUtf16z(name);
        handle = CreateFileW(wide(temporary), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
        if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (handle == INVALID_HANDLE_VALUE) {
        throwFileError(path, GetLastError());
    }
    if (!writeAll(handle, bytes) || (flushToDisk && !FlushFileBuffers(handle))) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        DeleteFileW(wide(temporary));
        throwFileError(path, error);
    }
    CloseHandle(handle);
    if (!MoveFileExW(wide(temporary), wide(target), MOVEFILE_REPLACE_EXISTING | (flushToDisk ? MOVEFILE_WRITE_THROUGH : 0))) {
        const DWORD error = GetLastError();
        DeleteFileW(wide(temporary));
        throwFileError(path, error);
    }
}

} // namespace narv::sys
