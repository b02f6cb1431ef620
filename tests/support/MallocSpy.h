// Counts the blocks of COM's task allocator (the BSTR strings among them)
// that are still held, so that a test sees a leak or a second free.
//
// The platform keeps freed strings in a cache unless OANOCACHE is set when
// the program starts; the win32 test presets set it.
#pragma once

#include <gtest/gtest.h>
#include <objidl.h>
#include <windows.h>

namespace support {

class MallocSpy : public IMallocSpy {
public:
    // Starts counting at zero; call while COM is set up.
    static void start() {
        spy().held_ = 0;
        // The platform refuses to revoke a spy while blocks it saw are held
        // (a failed test, a cache of the platform's): it is still ours then.
        const HRESULT registered = CoRegisterMallocSpy(&spy());
        ASSERT_TRUE(registered == S_OK || registered == CO_E_OBJISREG) << std::hex << registered;
        ASSERT_NE(GetEnvironmentVariableW(L"OANOCACHE", nullptr, 0), 0u)
            << "OANOCACHE=1 must be set (ctest --preset win32 sets it): cached strings are never freed";
    }
    static void stop() { CoRevokeMallocSpy(); }
    // Blocks allocated since start() and not freed yet.
    static long held() { return spy().held_; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IMallocSpy) ? this : nullptr;
        return *ppv != nullptr ? S_OK : E_NOINTERFACE;
    }
    // Static lifetime: the platform may keep it after a refused revoke.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T bytes) override {
        ++held_;
        return bytes;
    }
    void* STDMETHODCALLTYPE PostAlloc(void* block) override {
        if (block == nullptr) {
            --held_;
        }
        return block;
    }
    void* STDMETHODCALLTYPE PreFree(void* block, BOOL spied) override {
        if (block != nullptr && spied) {
            --held_;
        }
        return block;
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* block, SIZE_T bytes, void** out, BOOL) override {
        *out = block;
        return bytes;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* block, BOOL) override { return block; }
    void* STDMETHODCALLTYPE PreGetSize(void* block, BOOL) override { return block; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T bytes, BOOL) override { return bytes; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* block, BOOL) override { return block; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int result) override { return result; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}

private:
    static MallocSpy& spy() {
        static MallocSpy* one = new MallocSpy;
        return *one;
    }

    long held_ = 0;
};

} // namespace support
