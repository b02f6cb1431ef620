/*
 * Reads a whole regular file, given by its UTF-8 path, into a string. It refuses folders, devices
 * and anything that opens as something other than a disk file. The size comes from the open handle
 * and is passed to readOpenedFile along with a ReadFile callback that reads in chunks.
 */
#include "narv/sys/RegularFile.h"

#include "narv/core/Exception.h"
#include "narv/sys/FileError.h"
#include "narv/sys/win32/Wide.h"
#include "narv/text/convert/Utf.h"

#include <windows.h>

namespace narv::sys {

namespace {

using win32::wide;

// Owns one file handle and closes it when the scope ends, including when a later check throws. An
// INVALID_HANDLE_VALUE from a failed open is not closed.
struct Handle {
    explicit Handle(HANDLE opened) : handle(opened) {}
    ~Handle() {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE handle;
};

std::uint64_t sizeOf(DWORD high, DWORD low) {
    // Example: a high part of 1 and a low part of 5 give 4294967301.
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

} // namespace

void readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    const auto name = narv::text::convert::toUtf16z(path);
    // Looked at before it is opened: a folder or a device is not opened at all.
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExW(wide(name), GetFileExInfoStandard, &attributes)) {
        throwFileError(path, GetLastError());
    }
    if ((attributes.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
        throw core::IOException(notRegularMessage(path));
    }
    const Handle file(CreateFileW(wide(name), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE) {
        throwFileError(path, GetLastError());
    }
    // What was opened, whatever the name led to: pipes, consoles and
    // character devices are not disk files.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(file.handle, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        throw core::IOException(notRegularMessage(path));
    }
    readOpenedFile(
        path, sizeOf(info.nFileSizeHigh, info.nFileSizeLow), maxBytes, [&](char* into, std::size_t count) {
            // ReadFile takes its byte count as a DWORD, so each request is capped at 0x40000000
            // bytes per call.
            const DWORD chunk = count > 0x40000000u ? 0x40000000u : static_cast<DWORD>(count);
            DWORD read = 0;
            if (!ReadFile(file.handle, into, chunk, &read, nullptr)) {
                throwFileError(path, GetLastError());
            }
            // A short read is passed back unchanged; 0 comes back when ReadFile delivers nothing
            // more.
            return static_cast<std::size_t>(read);
        },
        bytes);
}

} // namespace narv::sys
