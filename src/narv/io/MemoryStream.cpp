/*
 * Grows the array of an array stream ahead of each write. writeSome checks that the stream is
 * writeable, reserves room at the cursor, then lets the base class copy the bytes.
 */
#include "narv/io/MemoryStream.h"

#include "narv/core/Exception.h"

#include <utility>

namespace narv::io {

MemoryStream::MemoryStream() : MemoryStream(ByteArray{}) {}

MemoryStream::MemoryStream(ByteArray bytes) : MemoryStream(std::make_unique<ByteArray>(std::move(bytes))) {}

// The base binds to *owned before the pointer moves into owned_; moving the pointer leaves the
// array where it is.
MemoryStream::MemoryStream(std::unique_ptr<ByteArray> owned)
    : TArrayStream(*owned), owned_(std::move(owned)) {}

std::size_t MemoryStream::writeSome(const void* source, std::size_t size) {
    // A closed stream refuses before it grows.
    requireWriteable();
    reserve(size);
    return TArrayStream::writeSome(source, size);
}

void MemoryStream::reserve(std::size_t count) {
    const std::size_t most = buffer.max_size();
    // The test is written as count > most - cursor so that it cannot overflow itself.
    if (cursor > most || count > most - cursor) {
        throw narv::core::IOException("Stream too big");
    }
    const std::size_t end = static_cast<std::size_t>(cursor) + count;
    if (end <= buffer.size()) {
        return;
    }
    // Twice the end, or as far as an array reaches.
    buffer.resize(end <= most / 2 ? 2 * end : most);
}

} // namespace narv::io
