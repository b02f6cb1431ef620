#include "narv/sys/AtomicWrite.h"

#include "narv/core/Exception.h"
#include "narv/sys/FileError.h"
#include "narv/sys/RegularFile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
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

// A name beside path that nothing has yet; the caller creates it.
std::string freshNameBeside(const std::string& path) {
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name = path + ".";
    for (int i = 0; i < 8; ++i) {
        name += letters[random() % (sizeof letters - 1)];
    }
    return name;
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

// The bytes go into a file without a name, which gets one only once it is
// complete: a process killed on the way leaves nothing behind. False when
// the platform cannot do this here (no O_TMPFILE on this file system, no
// way to link); the caller then writes through a named temporary. Failures
// are raised naming the path shown.
bool writeUnnamed(const std::string& path, const std::string& shown, std::string_view bytes,
                  bool flushToDisk, const Replaced& replaced) {
    Descriptor file(::open(folderOf(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (file.fd < 0) {
        return false;
    }
    setPermissions(file.fd, replaced, true);
    writeOrThrow(file.fd, shown, bytes, flushToDisk);

    // Nothing there: the file takes its name in one step.
    int error = linkIn(file.fd, path);
    if (error == EEXIST) {
        // Something to replace. Only the moment between these two calls
        // leaves a named copy behind when the process is killed.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const std::string temporary = freshNameBeside(path);
            error = linkIn(file.fd, temporary);
            if (error == EEXIST) {
                continue;
            }
            if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) {
                const int renameError = errno;
                ::unlink(temporary.c_str());
                throwFileError(shown, renameError);
            }
            break;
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

// The same through a temporary file with a fresh name, for where unnamed
// files are not to be had.
void writeNamed(const std::string& path, const std::string& shown, std::string_view bytes, bool flushToDisk,
                const Replaced& replaced) {
    std::string temporary = path + ".XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.fd < 0) {
        throwFileError(shown, errno);
    }
    setPermissions(file.fd, replaced, false); // made for its owner alone
    try {
        writeOrThrow(file.fd, shown, bytes, flushToDisk);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    if (!file.reset() || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwFileError(shown, error);
    }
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
    if (!writeUnnamed(target, path, bytes, flushToDisk, replaced)) {
        writeNamed(target, path, bytes, flushToDisk, replaced);
    }
    if (flushToDisk) {
        syncFolder(target);
    }
}

} // namespace narv::sys
