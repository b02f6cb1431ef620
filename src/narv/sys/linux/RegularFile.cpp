#include "narv/sys/RegularFile.h"

#include "narv/core/Exception.h"
#include "narv/sys/FileError.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace narv::sys {

namespace {

struct Descriptor {
    explicit Descriptor(int opened) : fd(opened) {}
    ~Descriptor() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd;
};

void refuseUnlessRegular(const std::string& path, const struct stat& st) {
    if (S_ISDIR(st.st_mode)) {
        throwFileError(path, EISDIR);
    }
    if (!S_ISREG(st.st_mode)) {
        throw core::IOException(notRegularMessage(path));
    }
}

} // namespace

void readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    // Looked at before it is opened: opening a device may act on it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throwFileError(path, errno);
    }
    refuseUnlessRegular(path, st);
    // Without blocking, in case a FIFO took the file's place meanwhile; the
    // descriptor's own status then tells what was opened.
    const Descriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd < 0) {
        throwFileError(path, errno);
    }
    if (::fstat(file.fd, &st) != 0) {
        throwFileError(path, errno);
    }
    refuseUnlessRegular(path, st);
    readOpenedFile(
        path, static_cast<std::uint64_t>(st.st_size), maxBytes,
        [&](char* into, std::size_t count) {
            for (;;) {
                const ssize_t n = ::read(file.fd, into, count);
                if (n >= 0) {
                    return static_cast<std::size_t>(n);
                }
                if (errno != EINTR) {
                    throwFileError(path, errno);
                }
            }
        },
        bytes);
}

} // namespace narv::sys
