// Watches COM's task allocator (the BSTR strings among them) while a test
// runs, so that it sees a leak or a second free: it counts the blocks
// allocated since start() and not freed yet, and the frees of a block that
// was already freed.
//
// It keeps the blocks it sees freed, unfreed, until stop(): a second free of
// one is then counted and goes no further, and no later block can have its
// address. (The platform's own account cannot tell: Wine hands a second free
// to PreFree as a block it never watched, as it does any block of before
// start().) Blocks of before start() are not counted.
//
// The platform keeps freed strings in a cache unless OANOCACHE is set when
// the program starts; the win32 test presets set it.
#pragma once

#include <gtest/gtest.h>
#include <mutex>
#include <objidl.h>
#include <set>
#include <windows.h>

namespace support {

class MallocSpy : public IMallocSpy {
public:
    // Starts counting at zero; call while COM is set up.
    static void start() {
        {
            const std::lock_guard lock(spy().guard_);
            spy().held_.clear();
            spy().secondFrees_ = 0;
            spy().watching_ = true;
        }
        // The platform refuses to revoke a spy while blocks it saw are held
        // (a failed test, a cache of the platform's): it is still ours then.
        const HRESULT registered = CoRegisterMallocSpy(&spy());
        ASSERT_TRUE(registered == S_OK || registered == CO_E_OBJISREG) << std::hex << registered;
        ASSERT_NE(GetEnvironmentVariableW(L"OANOCACHE", nullptr, 0), 0u)
            << "OANOCACHE=1 must be set (ctest --preset win32 sets it): cached strings are never freed";
    }
    // Stops watching, and frees the blocks kept since start().
    static void stop() {
        std::set<void*> kept;
        {
            const std::lock_guard lock(spy().guard_);
            spy().watching_ = false;
            kept.swap(spy().freed_);
        }
        CoRevokeMallocSpy();
        for (void* block : kept) {
            CoTaskMemFree(block); // passed through, were the spy still registered
        }
    }
    // Blocks allocated since start() and not freed yet.
    static long held() {
        const std::lock_guard lock(spy().guard_);
        return static_cast<long>(spy().held_.size());
    }
    // Frees since start() of a block already freed.
    static long secondFrees() {
        const std::lock_guard lock(spy().guard_);
        return spy().secondFrees_;
    }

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

    SIZE_T STDMETHODCALLTYPE PreAlloc(SIZE_T bytes) override { return bytes; }
    void* STDMETHODCALLTYPE PostAlloc(void* block) override {
        const std::lock_guard lock(guard_);
        if (watching_ && block != nullptr) {
            held_.insert(block);
        }
        return block;
    }
    void* STDMETHODCALLTYPE PreFree(void* block, BOOL) override {
        const std::lock_guard lock(guard_);
        if (!watching_ || block == nullptr) {
            return block;
        }
        if (held_.erase(block) != 0) {
            freed_.insert(block);
            return nullptr; // kept until stop()
        }
        if (freed_.count(block) != 0) {
            ++secondFrees_;
            return nullptr;
        }
        return block; // of before start()
    }
    void STDMETHODCALLTYPE PostFree(BOOL) override {}
    SIZE_T STDMETHODCALLTYPE PreRealloc(void* block, SIZE_T bytes, void** out, BOOL) override {
        const std::lock_guard lock(guard_);
        *out = block;
        moving() = {};
        if (watching_ && block != nullptr && freed_.count(block) != 0) {
            ++secondFrees_; // a freed block used again
            *out = nullptr; // allocated anew instead
        } else if (watching_ && block != nullptr && held_.erase(block) != 0) {
            moving() = {block, bytes};
        }
        return bytes;
    }
    void* STDMETHODCALLTYPE PostRealloc(void* block, BOOL) override {
        const std::lock_guard lock(guard_);
        if (watching_ && block != nullptr) {
            held_.insert(block);
        } else if (watching_ && moving().block != nullptr && moving().bytes != 0) {
            held_.insert(moving().block); // failed: the old block stays
        }
        return block;
    }
    void* STDMETHODCALLTYPE PreGetSize(void* block, BOOL) override { return block; }
    SIZE_T STDMETHODCALLTYPE PostGetSize(SIZE_T bytes, BOOL) override { return bytes; }
    void* STDMETHODCALLTYPE PreDidAlloc(void* block, BOOL) override { return block; }
    int STDMETHODCALLTYPE PostDidAlloc(void*, BOOL, int result) override { return result; }
    void STDMETHODCALLTYPE PreHeapMinimize() override {}
    void STDMETHODCALLTYPE PostHeapMinimize() override {}

private:
    // The block a reallocation on this thread is moving, and its new size.
    struct Moving {
        void* block = nullptr;
        SIZE_T bytes = 0;
    };
    static Moving& moving() {
        thread_local Moving one;
        return one;
    }

    static MallocSpy& spy() {
        static MallocSpy* one = new MallocSpy;
        return *one;
    }

    std::mutex guard_;
    bool watching_ = false;
    std::set<void*> held_;
    std::set<void*> freed_;
    long secondFrees_ = 0;
};

} // namespace support
