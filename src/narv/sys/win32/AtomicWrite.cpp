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

// The file that a write to path reaches: a symbolic link is followed to its
// target, so the link itself stays a link. A link whose target cannot be
// opened is written as it is.
std::string finalPathOf(const std::string& path) {
    const auto name = narv::text::convert::toUtf16z(path);
    const DWORD attributes = GetFileAttributesW(wide(name));
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return path;
    }
    HANDLE file = CreateFileW(wide(name), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return path;
    }
    std::u16string final(MAX_PATH, u'\0');
    DWORD size = GetFinalPathNameByHandleW(file, reinterpret_cast<wchar_t*>(final.data()),
                                           static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    if (size >= final.size()) {
        final.resize(size);
        size = GetFinalPathNameByHandleW(file, reinterpret_cast<wchar_t*>(final.data()),
                                         static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(file);
    if (size == 0 || size >= final.size()) {
        return path;
    }
    final.resize(size);
    return narv::text::convert::fromUtf16z(final.c_str());
}

} // namespace

void writeFileAtomically(const std::string& given, std::string_view bytes, bool flushToDisk) {
    const std::string path = finalPathOf(given);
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
