#include "narv/sys/win32/com/StreamFromCOMStream.h"

#include "narv/sys/win32/com/SafeRelease.h"

#include <algorithm>

namespace narv::sys::win32::com {

using narv::io::SeekPos;

namespace {

constexpr std::size_t mostPerCall = 0xFFFFFFFF;

// One Read or Write on the COM stream, for at most what one call moves; its
// result code is not looked at, only the count it reports.
template <class Call> std::size_t transfer(IStream* comStream, std::size_t size, Call call) {
    if (comStream == nullptr) {
        return 0;
    }
    const auto asked = static_cast<ULONG>(std::min(size, mostPerCall));
    ULONG count = 0;
    call(asked, &count);
    // A stream that claims more than it was asked for is held to the ask.
    return std::min(count, asked);
}

DWORD originOf(SeekPos origin) {
    switch (origin) {
    case SeekPos::Current:
        return STREAM_SEEK_CUR;
    case SeekPos::End:
        return STREAM_SEEK_END;
    default:
        return STREAM_SEEK_SET;
    }
}

} // namespace

StreamFromCOMStream::StreamFromCOMStream(IStream* comStream) : comStream(comStream) {
    if (comStream != nullptr) {
        comStream->AddRef();
    }
    readable = true;
    writeable = true;
    seekable = true;
}

StreamFromCOMStream::~StreamFromCOMStream() {
    close();
}

std::size_t StreamFromCOMStream::readSome(void* buffer, std::size_t size) {
    return transfer(comStream, size,
                    [&](ULONG asked, ULONG* count) { comStream->Read(buffer, asked, count); });
}

std::size_t StreamFromCOMStream::writeSome(const void* buffer, std::size_t size) {
    return transfer(comStream, size,
                    [&](ULONG asked, ULONG* count) { comStream->Write(buffer, asked, count); });
}

std::uint64_t StreamFromCOMStream::seek(std::int64_t offset, SeekPos origin) {
    if (comStream == nullptr) {
        return 0;
    }
    LARGE_INTEGER move;
    move.QuadPart = offset;
    ULARGE_INTEGER position;
    position.QuadPart = 0;
    comStream->Seek(move, originOf(origin), &position);
    return position.QuadPart;
}

std::uint64_t StreamFromCOMStream::size() {
    const std::uint64_t kept = position();
    const std::uint64_t end = seek(0, SeekPos::End);
    setPosition(kept);
    return end;
}

void StreamFromCOMStream::close() {
    if (comStream == nullptr) {
        return;
    }
    try {
        comStream->Commit(STGC_DEFAULT);
    } catch (...) {
        // Whatever the commit does, the reference is given up.
    }
    safeRelease(comStream);
    comStream = nullptr;
}

} // namespace narv::sys::win32::com
