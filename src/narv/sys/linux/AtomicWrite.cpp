#include "narv/sys/AtomicWrite.h"

#include "narv/core/Exception.h"
#include "narv/sys/FileError.h"
#include "narv/sys/RegularFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace narv::sys {

namespace {

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int maxLinks = 40;

struct Descriptor {
    explicit Descriptor(int opened) : fd(opened) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Closes now; false (errno set) when the close reported a failed write.
    bool reset() {
        const int was = fd;
        fd = -1;
        return was < 0 || ::close(was) == 0;
    }
    int fd;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The file that a write to path reaches: a symbolic link is followed to its
// target (which need not exist yet), so the link itself stays a link.
std::string finalPathOf(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < maxLinks; ++hops) {
        char target[PATH_MAX];
        const ssize_t size = ::readlink(current.c_str(), target, sizeof target);
        if (size < 0) {
            return current; // not a link, or nothing there yet
        }
        if (static_cast<std::size_t>(size) == sizeof target) {
            throwFileError(path, ENAMETOOLONG);
        }
        std::string next(target, static_cast<std::size_t>(size));
        current = next.front() == '/' ? next : folderOf(current) + "/" + next;
    }
    throwFileError(path, ELOOP);
}

// What the file to be replaced is, as looked at once before the write.
struct Replaced {
    bool exists = false;
    mode_t mode = 0;
};

// Gives a replacement the permissions of the file it replaces, and a new
// file the usual ones: one created with 0666 has them already (the system
// applied the mask), only one created otherwise asks for the mask.
void setPermissions(int fd, const Replaced& replaced, bool madeUsual) {
    if (replaced.exists) {
        ::fchmod(fd, replaced.mode & 07777);
    } else if (!madeUsual) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
}

void writeOrThrow(int fd, const std::string& path, std::string_view bytes, bool flushToDisk) {
    if (!writeAll(fd, bytes) || (flushToDisk && ::fsync(fd) != 0)) {
        throwFileError(path, errno);
    }
}

void syncFolder(const std::string& path) {
    // Makes the new name itself survive a crash; the data is already safe.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

// The one name a save of path gives its temporary: the file's own name
// hidden and marked, so that the next save of the file finds what a killed
// one left, and nothing else ever has it by chance.
std::string temporaryOf(const std::string& path) {
    const std::size_t name = path.find_last_of('/') + 1; // 0 without a folder
    return path.substr(0, name) + "." + path.substr(name) + ".pellora-save";
}

// Gives the unnamed file the name; 0, or the errno of the failure.
int linkIn(int fd, const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    const int error = errno;
    if (error == EEXIST) {
        return error;
    }
    // Without /proc: the direct way, open to privileged processes only.
    if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) {
        return 0;
    }
    return errno == EEXIST ? EEXIST : error;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What the temporary's name held when a save looked at it.
enum class Leftover {
    none,    // nothing, or what a killed save left, now removed
    inUse,   // the temporary of a save still running
    foreign, // something this program did not make: never touched
};

// A save holds its temporary locked from before it has a name until it is
// renamed; the lock goes with the process, so a temporary nobody holds was
// left by a save that was killed, and is removed. Only a regular file of the
// user running the program counts: a link, a folder or another user's file
// there was not made by a save.
Leftover clearLeftover(const std::string& temporary) {
    struct stat seen {};
    if (::lstat(temporary.c_str(), &seen) != 0) {
        return errno == ENOENT ? Leftover::none : Leftover::foreign;
    }
    if (!S_ISREG(seen.st_mode) || seen.st_uid != ::geteuid()) {
        return Leftover::foreign;
    }
    const Descriptor file(::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.fd >= 0) {
        // Shared, so that reading is enough: it still meets a save's own.
        if (::flock(file.fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            return Leftover::inUse;
        }
        // The lock is ours: its file must still be the one at the name, or
        // the name has moved on (renamed by its save, or a new one).
        struct stat locked {};
        struct stat now {};
        if (::fstat(file.fd, &locked) != 0 || ::lstat(temporary.c_str(), &now) != 0 ||
            !sameFile(locked, seen) || !sameFile(now, seen)) {
            return Leftover::none;
        }
    }
    // One that cannot be opened (no read permission) cannot be asked; a
    // save's temporary can, in all but such odd cases.
    if (::unlink(temporary.c_str()) != 0 && errno != ENOENT) {
        return Leftover::foreign; // it stays, in the way
    }
    return Leftover::none;
}

// The longest a save waits for another save of the same file to finish.
constexpr auto longestWait = std::chrono::seconds(10);

// Makes a new file at the temporary's name through make (0, or the errno of
// the failure; EEXIST when the name is taken), first removing what a killed
// save left there and waiting for a running save of the same file. Raises
// when something this program did not make has the name.
template <class Make> int claim(const std::string& temporary, Make make) {
    const auto deadline = std::chrono::steady_clock::now() + longestWait;
    for (;;) {
        const int error = make();
        if (error != EEXIST) {
            return error;
        }
        const Leftover left = clearLeftover(temporary);
        if (left == Leftover::foreign) {
            throwFileError(temporary, EEXIST);
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return EAGAIN;
        }
        if (left == Leftover::inUse) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
}

// Moves the complete temporary over the file; on failure the temporary goes.
void renameOver(const std::string& temporary, const std::string& path, const std::string& shown) {
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwFileError(shown, error);
    }
}

// The bytes go into a file without a name, which gets one only once it is
// complete: a process killed on the way leaves nothing behind. False when
// the platform cannot do this here (no O_TMPFILE on this file system, no
// way to link); the caller then writes through a named temporary. Failures
// are raised naming the path shown.
bool writeUnnamed(const std::string& path, const std::string& temporary, const std::string& shown,
                  std::string_view bytes, bool flushToDisk, const Replaced& replaced) {
    Descriptor file(::open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.fd < 0) {
        return false;
    }
    // Locked before it has a name and until it is renamed: in use for
    // other saves all that time.
    ::flock(file.fd, LOCK_EX);
    setPermissions(file.fd, replaced, true);
    writeOrThrow(file.fd, shown, bytes, flushToDisk);

    // Nothing there: the file takes its name in one step.
    int error = linkIn(file.fd, path);
    if (error == 0) {
        clearLeftover(temporary);
    } else if (error == EEXIST) {
        // Something to replace: a kill between these two steps leaves the
        // temporary, which the next save of the file removes.
        error = claim(temporary, [&] { return linkIn(file.fd, temporary); });
        if (error == EAGAIN) {
            throwFileError(shown, error);
        }
        if (error == 0) {
            renameOver(temporary, path, shown);
        }
    }
    if (error != 0) {
        return false;
    }
    if (!file.reset()) {
        throwFileError(shown, errno);
    }
    return true;
}

// The same through the temporary's name from the start, for where unnamed
// files are not to be had: a kill leaves it, possibly half written, for the
// next save to remove.
void writeNamed(const std::string& path, const std::string& temporary, const std::string& shown,
                std::string_view bytes, bool flushToDisk, const Replaced& replaced) {
    Descriptor file(-1);
    const int error = claim(temporary, [&] {
        // Made for its owner alone until its permissions are set.
        file.fd = ::open(temporary.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (file.fd < 0) {
            return errno;
        }
        // Locked only after creation: a save that removed it as left over
        // in between has taken its name, and this one starts again.
        ::flock(file.fd, LOCK_EX);
        struct stat made {};
        struct stat named {};
        if (::fstat(file.fd, &made) == 0 && ::lstat(temporary.c_str(), &named) == 0 &&
            sameFile(made, named)) {
            return 0;
        }
        file.reset();
        return EEXIST;
    });
    if (error != 0) {
        throwFileError(shown, error);
    }
    setPermissions(file.fd, replaced, false);
    try {
        writeOrThrow(file.fd, shown, bytes, flushToDisk);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    // Closing reports a failed write; a second descriptor keeps the lock
    // until the rename.
    const Descriptor holder(::dup(file.fd));
    if (!file.reset()) {
        const int closeError = errno;
        ::unlink(temporary.c_str());
        throwFileError(shown, closeError);
    }
    renameOver(temporary, path, shown);
}

} // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes, bool flushToDisk) {
    const std::string target = finalPathOf(path);
    // Only a regular file is replaced: a folder, a FIFO or a device (a link
    // to /dev/null, say) keeps its place.
    struct stat st {};
    Replaced replaced;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            throwFileError(path, EISDIR);
        }
        if (!S_ISREG(st.st_mode)) {
            throw core::IOException(notRegularMessage(path));
        }
        replaced = {true, st.st_mode};
    }
    const std::string temporary = temporaryOf(target);
    if (!writeUnnamed(target, temporary, path, bytes, flushToDisk, replaced)) {
        writeNamed(target, temporary, path, bytes, flushToDisk, replaced);
    }
    if (flushToDisk) {
        syncFolder(target);
    }
}

} // namespace narv::sys
