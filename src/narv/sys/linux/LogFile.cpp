#include "narv/sys/LogFile.h"

#include "narv/sys/FileError.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace narv::sys {

namespace {

int openLocked(const std::string& path, int flags) {
    // A file deleted or replaced between our open and our lock is not the
    // file at path any more: lock the new one instead.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
        if (fd < 0) {
            throwFileError(path, errno);
        }
        int result;
        do {
            result = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (result != 0 && errno == EINTR);
        if (result != 0) {
            const int error = errno;
            ::close(fd);
            throwFileError(path, error);
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            return fd;
        }
        ::close(fd);
    }
    throwFileError(path, EAGAIN);
}

} // namespace

LogFile::LogFile(const std::string& path) : path_(path) {
    native_ = openLocked(path, O_WRONLY | O_APPEND | O_CREAT);
}

LogFile::~LogFile() {
    close();
}

bool LogFile::isOpen() const noexcept {
    return native_ >= 0;
}

void LogFile::append(std::string_view bytes) {
    if (!isOpen()) {
        throwFileError(path_, EBADF);
    }
    const int fd = static_cast<int>(native_);
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throwFileError(path_, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void LogFile::close() noexcept {
    if (isOpen()) {
        ::close(static_cast<int>(native_));
        native_ = -1;
    }
}

void LogFile::removeUnlessInUse(const std::string& path) {
    // Unlinking ignores locks, so take the lock first: a log held by a
    // running instance makes this fail as deleting an open file does on
    // Windows.
    const int fd = openLocked(path, O_RDONLY);
    const int result = ::unlink(path.c_str());
    const int error = errno;
    ::close(fd);
    if (result != 0) {
        throwFileError(path, error);
    }
}

} // namespace narv::sys
