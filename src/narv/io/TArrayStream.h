// A stream over a byte array that its creator hands over: reads, writes and
// seeks within it, in place, so that the creator sees what is written; the
// array's length is a fixed capacity, and the array must outlive the stream.
#pragma once

#include "narv/io/Stream.h"

#include <cstdint>
#include <span>
#include <vector>

namespace narv::io {

using ByteArray = std::vector<std::uint8_t>;

// Buffer is the array type; the library instances it over ByteArray.
template <class Buffer> class TArrayStream : public Stream {
public:
    // The content is the whole array, not a copy; the position is 0; the
    // stream can be read, written and sought.
    explicit TArrayStream(Buffer& buffer);

    // The content as 8-bit text, also after close; see data().
    std::string toString() override;
    std::size_t readSome(void* buffer, std::size_t size) override;
    // The bytes from the position to the end of the content, as a 32-bit
    // count: a longer rest reports the largest such count.
    std::size_t available() override;
    // Takes what fits before the end of the array.
    std::size_t writeSome(const void* buffer, std::size_t size) override;
    // Clamped to the content: a target before the start is the start, one
    // past the end is the end; no target is an error.
    std::uint64_t seek(std::int64_t offset, SeekPos origin) override;
    // A view of the content, not a copy; also after close. Raises
    // "Stream too big" when the content exceeds 4294967295 bytes.
    virtual std::span<const std::uint8_t> data();

    // The array's length.
    std::size_t capacity() const { return buffer.size(); }

protected:
    Buffer& buffer;
    std::uint64_t length = 0; // of the content, at most the capacity
    std::uint64_t cursor = 0; // the position, at most the length
};

extern template class TArrayStream<ByteArray>;

} // namespace narv::io
