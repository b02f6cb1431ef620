/*
 * Linux listing of a folder through a DIR held by Handle. The constructor opens it, either
 * relative to an open parent listing or by path, and leaves it closed on failure rather than
 * raising. next then yields entries, and statusOf and identity query files through the same
 * descriptor. Unix times become ticks through toTicks, so file times and currentTicks share one
 * scale.
 */
#include "narv/sys/DirectoryListing.h"

#include "narv/sys/FileError.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace narv::sys {

namespace {

// 1601-01-01 to 1970-01-01, in ticks.
constexpr std::int64_t unixEpochInTicks = 11644473600LL * ticksPerSecond;
// O_DIRECTORY makes opening anything but a folder fail with ENOTDIR, and O_CLOEXEC keeps the
// descriptor out of programs this process starts.
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// Example: 0 seconds and 250 nanoseconds give unixEpochInTicks + 2, since nanoseconds are cut down
// to whole 100-nanosecond steps.
std::int64_t toTicks(std::int64_t seconds, std::int64_t nanoseconds) {
    return unixEpochInTicks + seconds * ticksPerSecond + nanoseconds / 100;
}

// Opens a folder by a path of any length. A path the kernel would refuse as
// too long is opened a piece at a time, each piece relative to the one before.
int openFolder(const std::string& path) {
    // A path under the limit goes to the kernel in one call.
    if (path.size() < PATH_MAX) {
        return ::open(path.c_str(), folderFlags);
    }
    int at = AT_FDCWD;
    std::size_t begin = 0;
    while (begin < path.size()) {
        std::size_t end = path.size();
        if (end - begin >= PATH_MAX) {
            // The piece ends at the last slash within PATH_MAX bytes of begin, so each openat gets
            // a relative path the kernel accepts.
            end = path.rfind('/', begin + PATH_MAX - 1);
            if (end == std::string::npos || end < begin) {
                end = path.size(); // one name longer than the limit: the kernel says why
            }
        }
        std::string piece = path.substr(begin, end - begin);
        if (piece.empty()) {
            piece.assign(1, '/'); // the path begins with the root
        }
        const int fd = ::openat(at, piece.c_str(), folderFlags);
        // errno is saved before close, which may change it, so the caller sees why openat failed.
        const int error = errno;
        // Each descriptor is closed once the next piece has been tried, so only the last folder's
        // stays open; AT_FDCWD is never closed.
        if (at != AT_FDCWD) {
            ::close(at);
        }
        if (fd < 0) {
            errno = error;
            return -1;
        }
        at = fd;
        begin = end;
        // Skipping slashes makes the next piece relative, and a trailing slash ends the walk.
        while (begin < path.size() && path[begin] == '/') {
            ++begin;
        }
    }
    return at;
}

FileIdentity identityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace

// closedir also closes the descriptor that fdopendir took over, so the value from fd() must never
// be closed on its own.
struct DirectoryListing::Handle {
    explicit Handle(DIR* opened) : dir(opened) {}
    ~Handle() { ::closedir(dir); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    int fd() const { return ::dirfd(dir); }

    DIR* dir;
};

// The current wall-clock time on the same scale as file times.
std::int64_t currentTicks() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return toTicks(now.tv_sec, now.tv_nsec);
}

// stat follows links; an empty path or any failure gives nothing instead of raising.
std::optional<FileIdentity> identityOf(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) {
        return std::nullopt;
    }
    return identityOf(st);
}

// Opening relative to the parent's descriptor needs no full path, so its length does not matter.
// Any failure returns with handle_ unset, so isOpen is false.
DirectoryListing::DirectoryListing(const std::string& path, const DirectoryListing* parent,
                                   std::string_view name)
    : path_(path) {
    int fd = -1;
    if (parent != nullptr && parent->isOpen() && !name.empty()) {
        fd = ::openat(parent->handle_->fd(), std::string(name).c_str(), folderFlags);
    } else if (!path.empty()) {
        fd = openFolder(path);
    }
    if (fd < 0) {
        return;
    }
    // A successful fdopendir owns fd; a failed one leaves it to be closed here.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    handle_ = std::make_unique<Handle>(dir);
}

DirectoryListing::~DirectoryListing() = default;

bool DirectoryListing::isOpen() const noexcept {
    return handle_ != nullptr;
}

void DirectoryListing::close() noexcept {
    handle_.reset();
}

std::optional<FileIdentity> DirectoryListing::identity() const {
    struct stat st {};
    if (!isOpen() || ::fstat(handle_->fd(), &st) != 0) {
        return std::nullopt;
    }
    return identityOf(st);
}

bool DirectoryListing::next(ListedEntry& entry) {
    if (!isOpen()) {
        return false;
    }
    for (;;) {
        // readdir returns null both at the end and on error, and only errno, cleared first, tells
        // them apart.
        errno = 0;
        const dirent* found = ::readdir(handle_->dir);
        if (found == nullptr) {
            if (errno != 0) {
                throwFileError(path_, errno);
            }
            return false;
        }
        if (found->d_name[0] == '.') {
            continue; // ".", ".." and hidden names
        }
        entry.name = found->d_name;
        // Only DT_DIR is taken as a folder without a query; other known types count as files.
        // fstatat with flags 0 follows links, so a link to a folder lists as a folder.
        switch (found->d_type) {
        case DT_DIR:
            entry.isFolder = true;
            break;
        case DT_LNK:
        case DT_UNKNOWN: {
            // Only links and file systems without entry types cost a query.
            struct stat st {};
            if (::fstatat(handle_->fd(), found->d_name, &st, 0) != 0) {
                if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP) {
                    continue; // a link that leads nowhere, or in a circle, is no file
                }
                entry.isFolder = false; // there, but unreadable: reading it says why
                break;
            }
            entry.isFolder = S_ISDIR(st.st_mode);
            break;
        }
        default:
            entry.isFolder = false;
            break;
        }
        return true;
    }
}

// Queries by name through the open descriptor, otherwise by entryPath; errors always name
// entryPath. Where the file system gives no birth time (STATX_BTIME missing from stx_mask),
// created falls back to modified.
FileStatus DirectoryListing::statusOf(std::string_view name, const std::string& entryPath) const {
    struct statx st {};
    const int rc = isOpen() ? ::statx(handle_->fd(), std::string(name).c_str(), AT_STATX_SYNC_AS_STAT,
                                      STATX_BASIC_STATS | STATX_BTIME, &st)
                            : ::statx(AT_FDCWD, entryPath.c_str(), AT_STATX_SYNC_AS_STAT,
                                      STATX_BASIC_STATS | STATX_BTIME, &st);
    if (rc != 0) {
        throwFileError(entryPath, errno);
    }
    FileStatus status;
    status.size = st.stx_size;
    status.modified = toTicks(st.stx_mtime.tv_sec, st.stx_mtime.tv_nsec);
    status.accessed = toTicks(st.stx_atime.tv_sec, st.stx_atime.tv_nsec);
    status.created = (st.stx_mask & STATX_BTIME) != 0 ? toTicks(st.stx_btime.tv_sec, st.stx_btime.tv_nsec)
                                                      : status.modified;
    return status;
}

} // namespace narv::sys
