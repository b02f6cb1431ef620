#include "narv/sys/AtomicWrite.h"

#include "narv/sys/FileError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace narv::sys {

namespace {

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

} // namespace

void writeFileAtomically(const std::string& path, std::string_view bytes, bool flushToDisk) {
    // A fresh name, so no file of the user's is ever overwritten on the way.
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        throwFileError(path, errno);
    }
    // mkostemp creates the file for its owner alone; a new file gets the
    // usual permissions, a replaced one keeps its own.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // The replacement keeps the permissions the user gave the old file.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    }
    if (!writeAll(fd, bytes) || (flushToDisk && ::fsync(fd) != 0)) {
        const int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        throwFileError(path, error);
    }
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        throwFileError(path, error);
    }
    if (!flushToDisk) {
        return;
    }
    // Make the rename itself survive a crash; the data is already safe.
    const int folder = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

} // namespace narv::sys
