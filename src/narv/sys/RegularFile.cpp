/*
 * Platform-independent part of the bounded read: the two refusal messages, and the loop that fills
 * a string through a backend's read callback. The string-returning readRegularFile only wraps the
 * overload that fills a given buffer.
 */
#include "narv/sys/RegularFile.h"

#include "narv/core/Exception.h"

#include <algorithm>
#include <limits>

namespace narv::sys {

std::string notRegularMessage(const std::string& path) {
    return path + " :: is not a regular file";
}

std::string tooLargeMessage(const std::string& path, std::size_t maxBytes) {
    return path + " :: is larger than " + std::to_string(maxBytes) + " bytes";
}

std::string readRegularFile(const std::string& path, std::size_t maxBytes) {
    std::string bytes;
    readRegularFile(path, maxBytes, bytes);
    return bytes;
}

void readOpenedFile(const std::string& path, std::uint64_t size, std::size_t maxBytes,
                    const std::function<std::size_t(char* into, std::size_t count)>& read, std::string& bytes) {
    if (size > maxBytes) {
        throw core::IOException(tooLargeMessage(path, maxBytes));
    }
    // The largest the buffer may grow: one byte past maxBytes, so a file that grew past the bound
    // is caught; at the size_t maximum the +1 would wrap, so the bound itself is used.
    const std::size_t enough = maxBytes < std::numeric_limits<std::size_t>::max() ? maxBytes + 1 : maxBytes;
    // One byte more than the size, so the end is seen without growing.
    bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (got > maxBytes) {
                throw core::IOException(tooLargeMessage(path, maxBytes));
            }
            // Example: size 10 and maxBytes 100 start an 11-byte buffer; once it is full it grows
            // to min(101, 65536) = 101, and filling all 101 raises above.
            bytes.resize(std::min(enough, std::max<std::size_t>(got * 2, 65536)));
        }
        const std::size_t n = read(bytes.data() + got, bytes.size() - got);
        if (n == 0) {
            break;
        }
        got += n;
    }
    bytes.resize(got);
}

} // namespace narv::sys
