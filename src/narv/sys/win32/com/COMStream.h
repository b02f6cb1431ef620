// Any of our streams, shown to COM as an IStream.
#pragma once

#include "narv/io/Stream.h"
#include "narv/sys/win32/com/Implements.h"

#include <objidl.h>

namespace narv::sys::win32::com {

// Reads, writes, seeks and sizes work on the wrapped stream; the rest of
// IStream answers E_NOTIMPL. The wrapped stream is borrowed: it must outlive
// the COM object, which never closes it. Made with new and given up with
// Release, as every object on Implements.
//
// Whatever the wrapped stream raises stays on this side: the call answers
// with a failing HRESULT (E_OUTOFMEMORY for memory, E_FAIL otherwise) and
// counts of 0. A null buffer or record gives STG_E_INVALIDPOINTER.
class COMStream : public Implements<IStream> {
public:
    explicit COMStream(narv::io::Stream& stream) : stream(stream) {}

    // S_OK also when fewer bytes than asked, or none, were moved.
    HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) noexcept override;
    HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) noexcept override;
    // An origin other than STREAM_SEEK_CUR or STREAM_SEEK_END counts from the start.
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                   ULARGE_INTEGER* plibNewPosition) noexcept override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) noexcept override;
    // Copies nothing; the counts given are set to 0.
    HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                                     ULARGE_INTEGER* pcbWritten) noexcept override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) noexcept override;
    HRESULT STDMETHODCALLTYPE Revert() noexcept override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                         DWORD dwLockType) noexcept override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                           DWORD dwLockType) noexcept override;
    // A stream record with the wrapped stream's size and nothing else: no
    // name, whatever the flag asks.
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) noexcept override;
    // Gives null.
    HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) noexcept override;

private:
    narv::io::Stream& stream;
};

} // namespace narv::sys::win32::com
