#include "narv/sys/AtomicWrite.h"

#include "narv/sys/FileError.h"
#include "narv/sys/win32/Wide.h"
#include "narv/text/convert/Utf.h"

#include <cstddef>
#include <cstring>
#include <vector>
#include <windows.h>

namespace narv::sys {

namespace {

using narv::text::convert::Utf16z;
using win32::wide;

// The longest a save waits for another save of the same file to finish.
constexpr ULONGLONG longestWait = 10000;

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

// The one name a save of path gives its temporary: the file's own name
// marked, so that the next save of the file finds what a killed one left,
// and nothing else ever has it by chance.
std::string temporaryOf(const std::string& path) {
    const std::size_t name = path.find_last_of("\\/") + 1; // 0 without a folder
    return path.substr(0, name) + "." + path.substr(name) + ".pellora-save";
}

// Opens the file itself (a link is not followed), waiting up to the
// deadline while another handle holds it in a way that excludes this one.
HANDLE openWaiting(const Utf16z& name, DWORD access, DWORD share, DWORD disposition, ULONGLONG deadline) {
    for (;;) {
        HANDLE handle = CreateFileW(wide(name), access, share, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION ||
            GetTickCount64() > deadline) {
            return handle;
        }
        Sleep(1);
    }
}

// Renames the file through its own handle, which stays open: no other save
// opens the temporary before it has left that name.
bool renameOver(HANDLE handle, const Utf16z& target) {
    const std::size_t bytes = target.size() * sizeof(char16_t);
    std::vector<char> buffer(offsetof(FILE_RENAME_INFO, FileName) + bytes + sizeof(char16_t), 0);
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(bytes);
    std::memcpy(info->FileName, target.get(), bytes);
    return SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size()));
}

} // namespace

void writeFileAtomically(const std::string& given, std::string_view bytes, bool flushToDisk) {
    const std::string path = finalPathOf(given);
    const auto target = narv::text::convert::toUtf16z(path);
    // A read-only file is refused as a plain open for writing refuses it
    // (the rename alone is not refused everywhere: Wine lets it replace one).
    const DWORD attributes = GetFileAttributesW(wide(target));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        throwFileError(path, ERROR_ACCESS_DENIED);
    }
    const std::string name = temporaryOf(path);
    const auto temporary = narv::text::convert::toUtf16z(name);
    const ULONGLONG deadline = GetTickCount64() + longestWait;
    // Shared with nobody until renamed, so no other save opens it meanwhile;
    // one that nobody holds was left by a killed save, and is taken over.
    HANDLE handle =
        openWaiting(temporary, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES, 0, OPEN_ALWAYS, deadline);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        throwFileError(error == ERROR_PATH_NOT_FOUND ? path : name, error);
    }
    // Only a plain file can be a save's: a folder, a link or a read-only
    // file there is refused, untouched.
    constexpr DWORD notPlain =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & notPlain) != 0) {
        CloseHandle(handle);
        throwFileError(name, ERROR_FILE_EXISTS);
    }
    bool saved =
        writeAll(handle, bytes) && SetEndOfFile(handle) && (!flushToDisk || FlushFileBuffers(handle));
    if (saved) {
        // A file some handle holds open cannot be replaced: the save renamed
        // over it just before this one got the temporary lets it go at once.
        HANDLE previous = openWaiting(target, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      OPEN_EXISTING, deadline);
        if (previous != INVALID_HANDLE_VALUE) {
            CloseHandle(previous);
        }
        saved = renameOver(handle, target);
    }
    if (!saved) {
        const DWORD error = GetLastError();
        FILE_DISPOSITION_INFO gone{TRUE};
        SetFileInformationByHandle(handle, FileDispositionInfo, &gone, sizeof gone);
        CloseHandle(handle);
        throwFileError(path, error);
    }
    CloseHandle(handle);
}

} // namespace narv::sys
