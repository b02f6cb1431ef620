/*
 * Implements the array stream's primitives directly on the caller's buffer. readSome and writeSome
 * copy bytes at cursor and advance it, and seek clamps cursor into 0..length. length marks the end
 * of the content: writes may push it up to buffer.size(), while reads stop at it. data() and
 * toString() show the first length bytes and check no flags, so they still work after close.
 */
#include "narv/io/TArrayStream.h"

#include "narv/core/Exception.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace narv::io {

template <class Buffer>
TArrayStream<Buffer>::TArrayStream(Buffer& buffer) : buffer(buffer), length(buffer.size()) {
    readable = true;
    writeable = true;
    seekable = true;
}

template <class Buffer> std::string TArrayStream<Buffer>::toString() {
    const auto bytes = data();
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

template <class Buffer> std::size_t TArrayStream<Buffer>::readSome(void* target, std::size_t size) {
    requireReadable();
    // cursor never exceeds length, so length - cursor cannot wrap; taking the minimum in 64 bits
    // keeps a large size from being cut short first.
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size, length - cursor));
    if (count != 0) {
        std::memcpy(target, buffer.data() + cursor, count);
        cursor += count;
    }
    return count;
}

template <class Buffer> std::size_t TArrayStream<Buffer>::available() {
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(length - cursor, std::numeric_limits<std::uint32_t>::max()));
}

template <class Buffer> std::size_t TArrayStream<Buffer>::writeSome(const void* source, std::size_t size) {
    requireWriteable();
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(size, buffer.size() - cursor));
    if (count != 0) {
        std::memcpy(buffer.data() + cursor, source, count);
        cursor += count;
        // Overwriting bytes inside the content leaves length as it is; only a write past the old
        // end extends it.
        length = std::max(length, cursor);
    }
    return count;
}

template <class Buffer> std::uint64_t TArrayStream<Buffer>::seek(std::int64_t offset, SeekPos origin) {
    requireSeekable();
    std::uint64_t base = 0;
    if (origin == SeekPos::Current) {
        base = cursor;
    } else if (origin == SeekPos::End) {
        base = length;
    }
    // Worked out without leaving the range 0..length, so no offset wraps.
    if (offset < 0) {
        // Negating in unsigned arithmetic gives the distance even for the most negative offset,
        // which has no positive int64 counterpart.
        const std::uint64_t back = 0 - static_cast<std::uint64_t>(offset);
        // Example: cursor 4, seek(-6, Current): back 6 >= base 4, so cursor becomes 0.
        cursor = back >= base ? 0 : base - back;
    } else {
        const auto ahead = static_cast<std::uint64_t>(offset);
        // base <= length always holds here, so length - base cannot wrap; with length 10, seek(3,
        // End) gives ahead 3 >= 0, so cursor becomes 10.
        cursor = ahead >= length - base ? length : base + ahead;
    }
    return cursor;
}

template <class Buffer> std::span<const std::uint8_t> TArrayStream<Buffer>::data() {
    if (length > std::numeric_limits<std::uint32_t>::max()) {
        throw narv::core::IOException("Stream too big");
    }
    return {buffer.data(), static_cast<std::size_t>(length)};
}

// Matches the extern template in the header, so other files link to this single instance.
template class TArrayStream<ByteArray>;

} // namespace narv::io
