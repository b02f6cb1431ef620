#include "narv/sys/LogFile.h"

#include "narv/sys/FileError.h"
#include "narv/sys/win32/Wide.h"
#include "narv/text/convert/Utf.h"

#include <windows.h>

namespace narv::sys {

namespace {

using win32::wide;

HANDLE handleOf(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

} // namespace

LogFile::LogFile(const std::string& path) : path_(path) {
    const auto name = narv::text::convert::toUtf16z(path);
    // Append access only: every write lands at the end of the file. Others
    // may read, but neither write nor delete while we hold it.
    HANDLE handle = CreateFileW(wide(name), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        throwFileError(path, GetLastError());
    }
    native_ = reinterpret_cast<std::intptr_t>(handle);
}

LogFile::~LogFile() {
    close();
}

bool LogFile::isOpen() const noexcept {
    return handleOf(native_) != INVALID_HANDLE_VALUE;
}

void LogFile::append(std::string_view bytes) {
    if (!isOpen()) {
        throwFileError(path_, ERROR_INVALID_HANDLE);
    }
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(handleOf(native_), bytes.data(), chunk, &written, nullptr)) {
            throwFileError(path_, GetLastError());
        }
        bytes.remove_prefix(written);
    }
}

void LogFile::close() noexcept {
    if (isOpen()) {
        CloseHandle(handleOf(native_));
        native_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
    }
}

void LogFile::removeUnlessInUse(const std::string& path) {
    // Windows refuses to delete a file that is open without delete sharing.
    const auto name = narv::text::convert::toUtf16z(path);
    if (!DeleteFileW(wide(name))) {
        throwFileError(path, GetLastError());
    }
}

} // namespace narv::sys
