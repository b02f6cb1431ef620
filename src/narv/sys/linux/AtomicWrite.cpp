#include "narv/sys/AtomicWrite.h"

#include "narv/core/Exception.h"
#include "narv/sys/FileError.h"
#include "narv/sys/RegularFile.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace narv::sys {

namespace {

// Links followed before giving up, as the kernel does (ELOOP).
constexpr int maxLinks = 40;

// The longest a save waits for another save of the same file to finish.
constexpr auto longestWait = std::chrono::seconds(10);

struct Descriptor {
    explicit Descriptor(int opened) : fd(opened) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Closes now; false (errno set) when the close reported a failed write.
    bool reset() { return fd < 0 || ::close(std::exchange(fd, -1)) == 0; }
    int fd;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR) {
            return false;
        }
        bytes.remove_prefix(written < 0 ? 0 : static_cast<std::size_t>(written));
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

// The one name a save of path gives its temporary: the file's own name
// hidden and marked, so that the next save of the file finds what a killed
// one left, and nothing else ever has it by chance.
std::string temporaryOf(const std::string& path) {
    const std::size_t name = path.find_last_of('/') + 1; // 0 without a folder
    return path.substr(0, name) + "." + path.substr(name) + ".pellora-save";
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the file's exclusive lock, waiting up to the deadline while another
// save holds it; false (errno set) when it was not had.
bool lockBefore(int fd, std::chrono::steady_clock::time_point deadline) {
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Makes the temporary anew and returns it locked; the save holds the lock
// until the rename, so the temporary at the name that nobody holds was left
// by a killed save, and is removed. Only a regular file of this user can
// be one: anything else there is refused, untouched. A lock won on a file
// that has left the name meanwhile (renamed by its save, or removed as left
// over) proves nothing: the save starts again.
int claim(const std::string& temporary, const std::string& shown) {
    const auto deadline = std::chrono::steady_clock::now() + longestWait;
    for (;;) {
        bool made = true;
        // Private while the bytes are written (the file's own permissions
        // come last): a private file's bytes are never readable through it.
        Descriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (file.fd < 0 && errno != EEXIST) {
            throwFileError(shown, errno); // no folder, or not ours to write in
        }
        if (file.fd < 0) {
            made = false;
            file.fd = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (file.fd < 0 && errno == ENOENT) {
                continue; // renamed meanwhile
            }
        }
        struct stat locked {};
        if (file.fd < 0 || ::fstat(file.fd, &locked) != 0) {
            throwFileError(temporary, errno == ELOOP ? EEXIST : errno); // ELOOP: a link
        }
        if (!S_ISREG(locked.st_mode) || locked.st_uid != ::geteuid()) {
            throwFileError(temporary, EEXIST);
        }
        if (!lockBefore(file.fd, deadline)) {
            throwFileError(temporary, errno);
        }
        struct stat named {};
        if (::lstat(temporary.c_str(), &named) != 0 || !sameFile(locked, named)) {
            continue;
        }
        if (made) {
            return std::exchange(file.fd, -1);
        }
        if (::unlink(temporary.c_str()) != 0) {
            throwFileError(temporary, errno);
        }
    }
}

// The permissions a plain open gives a new file (0666 less the process's
// mask), read without changing the mask, which other threads rely on.
mode_t usualMode() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0) {
            return 0666 & ~static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
        }
    }
    return 0644; // the usual mask, where the kernel does not tell it
}

} // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes, bool flushToDisk) {
    const std::string target = finalPathOf(path);
    // Only a regular file is replaced: a folder, a FIFO or a device (a link
    // to /dev/null, say) keeps its place.
    struct stat replaced {};
    const bool replacing = ::stat(target.c_str(), &replaced) == 0;
    if (replacing && S_ISDIR(replaced.st_mode)) {
        throwFileError(path, EISDIR);
    }
    if (replacing && !S_ISREG(replaced.st_mode)) {
        throw core::IOException(notRegularMessage(path));
    }
    // A file the user may not write is refused as a plain open for writing
    // would refuse it (the rename alone asks only the folder); root may.
    if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        throwFileError(path, errno);
    }
    const std::string temporary = temporaryOf(target);
    Descriptor file(claim(temporary, path));
    // Closing reports a failed write; the second descriptor keeps the lock
    // until the rename.
    const Descriptor lock(::fcntl(file.fd, F_DUPFD_CLOEXEC, 0));
    const auto fail = [&] {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwFileError(path, error);
    };
    if (lock.fd < 0 || !writeAll(file.fd, bytes)) {
        fail();
    }
    // The file's permissions (a new file's the usual ones) are given once
    // the bytes are written: a save killed before leaves a private
    // temporary, which the next save can still open, whatever the file's
    // permissions. A folder that keeps no permissions (a FAT stick) refuses
    // the change: the save goes on, its file as private as the folder lets
    // it be, rather than failing every save there.
    (void)::fchmod(file.fd, replacing ? replaced.st_mode & 07777 : usualMode());
    if ((flushToDisk && ::fsync(file.fd) != 0) || !file.reset() || ::rename(temporary.c_str(), target.c_str()) != 0) {
        fail();
    }
    if (flushToDisk) {
        // Makes the new name itself survive a crash; the data is already safe.
        const Descriptor folder(::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.fd >= 0) {
            ::fsync(folder.fd);
        }
    }
}

} // namespace narv::sys
