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

// The one name a save of path gives its temporary: the file's own name
// marked, so that the next save of the file finds what a killed one left,
// and nothing else ever has it by chance.
std::string temporaryOf(const std::string& path) {
    const std::size_t name = path.find_last_of("\\/") + 1; // 0 without a folder
    return path.substr(0, name) + "." + path.substr(name) + ".pellora-save";
}

// What the temporary's name held when a save looked at it.
enum class Leftover {
    absent,  // nothing
    removed, // what a killed save left
    inUse,   // the temporary of a save still running
    foreign, // something this program did not make: never touched
};

// A save holds its temporary open, shared with nobody, until it is renamed,
// and the system refuses to delete it meanwhile: one that can be deleted was
// left by a save that was killed. A save makes a plain file: a folder, a
// link or a read-only file there was not made by one.
Leftover clearLeftover(const narv::text::convert::Utf16z& temporary) {
    const DWORD attributes = GetFileAttributesW(wide(temporary));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return Leftover::absent;
    }
    constexpr DWORD notPlain =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if ((attributes & notPlain) != 0) {
        return Leftover::foreign;
    }
    if (DeleteFileW(wide(temporary))) {
        return Leftover::removed;
    }
    switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
        return Leftover::absent;
    case ERROR_SHARING_VIOLATION:
    case ERROR_ACCESS_DENIED: // already deleted, until its last holder closes it
        return Leftover::inUse;
    default:
        return Leftover::foreign;
    }
}

// The longest a save waits for another save of the same file to finish.
constexpr DWORD longestWait = 10000;

// Creates the temporary, first removing what a killed save left there and
// waiting for a running save of the same file; raises when it cannot.
HANDLE createTemporary(const std::string& path, const std::string& name,
                       const narv::text::convert::Utf16z& temporary) {
    const ULONGLONG deadline = GetTickCount64() + longestWait;
    for (;;) {
        // Shared with nobody: in use until closed, for other saves too.
        HANDLE handle = CreateFileW(wide(temporary), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            return handle;
        }
        const DWORD error = GetLastError();
        switch (clearLeftover(temporary)) {
        case Leftover::absent:
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
                throwFileError(path, error);
            }
            break; // gone meanwhile
        case Leftover::removed:
            break;
        case Leftover::foreign:
            throwFileError(name, ERROR_FILE_EXISTS);
        case Leftover::inUse:
            Sleep(2);
            break;
        }
        if (GetTickCount64() > deadline) {
            throwFileError(path, ERROR_SHARING_VIOLATION);
        }
    }
}

// Renames the file through its own handle, which stays open: the temporary
// is never without a holder, so no other save takes it for left over.
bool renameOver(HANDLE handle, const narv::text::convert::Utf16z& target) {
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
    const std::string name = temporaryOf(path);
    const auto temporary = narv::text::convert::toUtf16z(name);
    // A kill from here on leaves the temporary, which the next save of the
    // file removes.
    HANDLE handle = createTemporary(path, name, temporary);
    if (!writeAll(handle, bytes) || (flushToDisk && !FlushFileBuffers(handle)) ||
        !renameOver(handle, target)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        DeleteFileW(wide(temporary));
        throwFileError(path, error);
    }
    if (flushToDisk) {
        FlushFileBuffers(handle); // the new name, too
    }
    CloseHandle(handle);
}

} // namespace narv::sys
