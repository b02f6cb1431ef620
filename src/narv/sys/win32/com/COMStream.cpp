/*
 * Adapts a narv stream to IStream. Each working method first sets its out counts or positions to 0
 * and then runs the stream call inside guarded, which turns any exception into an HRESULT so
 * nothing crosses the COM boundary. Read and Write share transfer, Seek maps the COM origin onto
 * SeekPos, and Stat reports only the size. The other methods return E_NOTIMPL and clear what they
 * would have filled.
 */
#include "narv/sys/win32/com/COMStream.h"

#include <cstring>
#include <new>

namespace narv::sys::win32::com {

using narv::io::SeekPos;

namespace {

// Runs one step of a COM method; an exception becomes the failure code.
template <class Step> HRESULT guarded(Step step) noexcept {
    try {
        step();
        // S_OK does not depend on how many bytes moved; a short or empty read still succeeds.
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// One read or write of the wrapped stream, its count reported when asked
// for: 0 unless it succeeds.
template <class Move> HRESULT transfer(const void* pv, ULONG* done, Move move) noexcept {
    // Zeroed before anything else, so every failing path, including a null buffer or an exception,
    // reports 0 bytes.
    if (done != nullptr) {
        *done = 0;
    }
    // Checked before the wrapped stream is touched, so a null buffer never reaches readSome or
    // writeSome.
    if (pv == nullptr) {
        return STG_E_INVALIDPOINTER;
    }
    return guarded([&] {
        const auto count = static_cast<ULONG>(move());
        if (done != nullptr) {
            *done = count;
        }
    });
}

SeekPos seekPosOf(DWORD origin) {
    switch (origin) {
    case STREAM_SEEK_CUR:
        return SeekPos::Current;
    case STREAM_SEEK_END:
        return SeekPos::End;
    // STREAM_SEEK_SET lands here, and so does any unknown origin value, which therefore counts
    // from the start.
    default:
        return SeekPos::Set;
    }
}

} // namespace

HRESULT COMStream::Read(void* pv, ULONG cb, ULONG* pcbRead) noexcept {
    return transfer(pv, pcbRead, [&] { return stream.readSome(pv, cb); });
}

HRESULT COMStream::Write(const void* pv, ULONG cb, ULONG* pcbWritten) noexcept {
    return transfer(pv, pcbWritten, [&] { return stream.writeSome(pv, cb); });
}

HRESULT COMStream::Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) noexcept {
    // Preset to 0 so a seek that raises leaves a defined position for the caller.
    if (plibNewPosition != nullptr) {
        plibNewPosition->QuadPart = 0;
    }
    return guarded([&] {
        // The signed QuadPart is passed through unchanged, so a negative move from STREAM_SEEK_END
        // counts back from the end.
        const std::uint64_t position = stream.seek(dlibMove.QuadPart, seekPosOf(dwOrigin));
        if (plibNewPosition != nullptr) {
            plibNewPosition->QuadPart = position;
        }
    });
}

HRESULT COMStream::SetSize(ULARGE_INTEGER) noexcept {
    return E_NOTIMPL;
}

HRESULT COMStream::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER* pcbRead,
                          ULARGE_INTEGER* pcbWritten) noexcept {
    if (pcbRead != nullptr) {
        pcbRead->QuadPart = 0;
    }
    if (pcbWritten != nullptr) {
        pcbWritten->QuadPart = 0;
    }
    return E_NOTIMPL;
}

HRESULT COMStream::Commit(DWORD) noexcept {
    return E_NOTIMPL;
}

HRESULT COMStream::Revert() noexcept {
    return E_NOTIMPL;
}

HRESULT COMStream::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) noexcept {
    return E_NOTIMPL;
}

HRESULT COMStream::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) noexcept {
    return E_NOTIMPL;
}

HRESULT COMStream::Stat(STATSTG* pstatstg, DWORD) noexcept {
    if (pstatstg == nullptr) {
        return STG_E_INVALIDPOINTER;
    }
    // The whole record is cleared before size() runs, so the name pointer is null. If size()
    // raises, the record keeps type STGTY_STREAM and a size of 0.
    std::memset(pstatstg, 0, sizeof *pstatstg);
    return guarded([&] {
        pstatstg->type = STGTY_STREAM;
        pstatstg->cbSize.QuadPart = stream.size();
    });
}

HRESULT COMStream::Clone(IStream** ppstm) noexcept {
    if (ppstm != nullptr) {
        *ppstm = nullptr;
    }
    return E_NOTIMPL;
}

} // namespace narv::sys::win32::com
