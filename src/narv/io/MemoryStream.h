// A stream that collects its content in memory: an array stream whose
// array grows whenever a write needs more room. It works on an array of its
// own, made from the one it is given.
#pragma once

#include "narv/io/TArrayStream.h"

#include <memory>

namespace narv::io {

class MemoryStream : public TArrayStream<ByteArray> {
public:
    // Empty.
    MemoryStream();
    // The content is the array's bytes; the position is 0.
    explicit MemoryStream(ByteArray bytes);

    // Takes the whole size, growing the array first when needed.
    std::size_t writeSome(const void* buffer, std::size_t size) override;
    // Makes room for count bytes at the position: when they pass the end of
    // the array, it grows to twice the end they need, keeping its bytes.
    // Raises "Stream too big" when that end cannot be held at all.
    virtual void reserve(std::size_t count);

private:
    // The array stream works on owned_'s array, which exists before it.
    explicit MemoryStream(std::unique_ptr<ByteArray> owned);

    std::unique_ptr<ByteArray> owned_;
};

} // namespace narv::io
