/*
 * Lists a folder on Windows with FindFirstFileW and FindNextFileW, skipping hidden and system
 * entries, "." and "..", and symbolic links whose target cannot be reached. The constructor opens
 * the search and keeps its first entry in a Handle, and next hands entries out one at a time until
 * the search ends or fails. Timestamps from statusOf and currentTicks use the same FILETIME count,
 * so they can be compared directly, and identityOf pairs a volume serial number with a file index.
 */
#include "narv/sys/DirectoryListing.h"

#include "narv/sys/FileError.h"
#include "narv/sys/win32/Wide.h"
#include "narv/text/convert/Utf.h"

#include <windows.h>

namespace narv::sys {

namespace {

using narv::text::convert::fromUtf16z;
using narv::text::convert::toUtf16z;

// Joins the two 32-bit halves into one count; e.g. high 1 and low 5 give 4294967301.
std::int64_t toTicks(const FILETIME& time) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                     time.dwLowDateTime);
}

using win32::wide;

// A symbolic link whose target cannot be reached: missing, or links in a
// circle. Other reparse points (mount points, cloud placeholders) are
// taken as they are.
bool leadsNowhere(const WIN32_FIND_DATAW& data, const std::string& folder, const std::string& name) {
    // Only symbolic links are checked: when the reparse attribute is set, dwReserved0 holds the
    // reparse tag, so mount points and other tags count as reachable.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 ||
        data.dwReserved0 != IO_REPARSE_TAG_SYMLINK) {
        return false;
    }
    // folder is never empty here, because next calls this only on an open listing and an empty
    // path is never opened; a separator is added only when one is missing.
    const bool endsWithSeparator = folder.back() == '\\' || folder.back() == '/';
    const auto path = toUtf16z(folder + (endsWithSeparator ? "" : "\\") + name);
    HANDLE target = ::CreateFileW(wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target != INVALID_HANDLE_VALUE) {
        ::CloseHandle(target);
        return false;
    }
    // Any other failure, such as access denied, keeps the entry; only a missing target or a chain
    // that cannot be resolved counts as leading nowhere.
    const DWORD error = ::GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
           error == ERROR_CANT_RESOLVE_FILENAME;
}

} // namespace

struct DirectoryListing::Handle {
    explicit Handle(HANDLE opened) : find(opened) {}
    ~Handle() { ::FindClose(find); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    HANDLE find;
    WIN32_FIND_DATAW data{};
    bool pending = true; // data holds an entry not yet handed out
    // Set once FindNextFileW fails; after that next returns false without touching the search
    // again.
    bool done = false;
};

std::int64_t currentTicks() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return toTicks(now);
}

std::optional<FileIdentity> identityOf(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    const auto name = toUtf16z(path);
    // Backup semantics open folders too; no access right is asked for.
    HANDLE file = ::CreateFileW(wide(name), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const BOOL ok = ::GetFileInformationByHandle(file, &info);
    ::CloseHandle(file);
    if (!ok) {
        return std::nullopt;
    }
    // Volume serial plus the 64-bit file index, so two paths that reach the same file or folder
    // give equal identities.
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

DirectoryListing::DirectoryListing(const std::string& path, const DirectoryListing*, std::string_view)
    : path_(path) {
    if (path.empty()) {
        return;
    }
    const bool endsWithSeparator = path.back() == '\\' || path.back() == '/';
    const auto pattern = toUtf16z(path + (endsWithSeparator ? "*" : "\\*"));
    WIN32_FIND_DATAW data{};
    HANDLE find = ::FindFirstFileW(wide(pattern), &data);
    if (find == INVALID_HANDLE_VALUE) {
        return;
    }
    handle_ = std::make_unique<Handle>(find);
    handle_->data = data;
}

DirectoryListing::~DirectoryListing() = default;

bool DirectoryListing::isOpen() const noexcept {
    return handle_ != nullptr;
}

void DirectoryListing::close() noexcept {
    handle_.reset();
}

std::optional<FileIdentity> DirectoryListing::identity() const {
    return isOpen() ? identityOf(path_) : std::nullopt;
}

bool DirectoryListing::next(ListedEntry& entry) {
    if (!isOpen()) {
        return false;
    }
    Handle& h = *handle_;
    while (!h.done) {
        // The first pass uses the entry FindFirstFileW already stored, and later passes fetch the
        // next one. Running out of entries ends the listing quietly; any other error ends it and
        // throws with the folder's path.
        if (!h.pending && !::FindNextFileW(h.find, &h.data)) {
            const DWORD error = ::GetLastError();
            h.done = true;
            if (error == ERROR_NO_MORE_FILES) {
                return false;
            }
            throwFileError(path_, static_cast<long>(error));
        }
        h.pending = false;
        const DWORD attributes = h.data.dwFileAttributes;
        if ((attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
            continue;
        }
        std::string name = fromUtf16z(reinterpret_cast<const char16_t*>(h.data.cFileName));
        if (name == "." || name == ".." || leadsNowhere(h.data, path_, name)) {
            continue;
        }
        entry.name = std::move(name);
        entry.isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        return true;
    }
    return false;
}

// The first parameter is unused; the entry path is queried fresh each time, and a failure throws
// with that path.
FileStatus DirectoryListing::statusOf(std::string_view, const std::string& entryPath) const {
    const auto name = toUtf16z(entryPath);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (!::GetFileAttributesExW(wide(name), GetFileExInfoStandard, &info)) {
        const DWORD error = ::GetLastError();
        throwFileError(entryPath, static_cast<long>(error));
    }
    FileStatus status;
    status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    status.modified = toTicks(info.ftLastWriteTime);
    status.created = toTicks(info.ftCreationTime);
    status.accessed = toTicks(info.ftLastAccessTime);
    return status;
}

} // namespace narv::sys
