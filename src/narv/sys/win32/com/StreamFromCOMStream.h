// A COM stream seen as one of our streams, so that the typed reads and
// writes run over it.
#pragma once

#include "narv/io/Stream.h"

#include <objidl.h>

namespace narv::sys::win32::com {

// Reads, writes and seeks go to the IStream; what it reports is taken as it
// stands and its failures give counts and positions of 0: nothing is raised
// here. The stream starts readable, writeable and seekable.
class StreamFromCOMStream : public narv::io::Stream {
public:
    // Adds a reference of its own to comStream (the caller keeps its own);
    // null gives a stream that is closed already.
    explicit StreamFromCOMStream(IStream* comStream);
    ~StreamFromCOMStream() override;

    // At most 4294967295 bytes per call, the most one COM call moves.
    std::size_t readSome(void* buffer, std::size_t size) override;
    std::size_t writeSome(const void* buffer, std::size_t size) override;
    std::uint64_t seek(std::int64_t offset, narv::io::SeekPos origin) override;
    // The offset of the COM stream's end; the position is kept. Asks no flag.
    std::uint64_t size() override;
    // Commits, ignoring how that goes, and gives up the reference, once.
    // The flags keep their values; after close every transfer gives 0.
    void close() override;

private:
    IStream* comStream;
};

} // namespace narv::sys::win32::com
