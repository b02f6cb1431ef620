#include "narv/sys/LargeStack.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <windows.h>

namespace narv::sys {

// The system frees a thread's stack when the thread ends; the handle only
// lets the owner wait for it.
struct StackThread::Handle {
    HANDLE thread = nullptr;

    ~Handle() {
        if (thread != nullptr) {
            CloseHandle(thread);
        }
    }
};

namespace {

DWORD WINAPI runWork(LPVOID work) {
    const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(work));
    (*owned)();
    return 0;
}

} // namespace

StackThread::StackThread(std::size_t stackBytes, std::function<void()> work) noexcept {
    std::unique_ptr<Handle> handle;
    std::unique_ptr<std::function<void()>> owned;
    try {
        handle = std::make_unique<Handle>();
        owned = std::make_unique<std::function<void()>>(std::move(work));
    } catch (...) {
        return;
    }
    // Reserve (not commit) the whole size: pages are committed as the stack grows.
    handle->thread =
        CreateThread(nullptr, stackBytes, runWork, owned.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle->thread != nullptr) {
        owned.release(); // the thread's now
        handle_ = std::move(handle);
    }
}

StackThread::~StackThread() = default;

void StackThread::join() noexcept {
    if (handle_ != nullptr) {
        WaitForSingleObject(handle_->thread, INFINITE);
        handle_.reset();
    }
}

std::size_t stackRoomLeft() noexcept {
    ULONG_PTR lowest = 0;
    ULONG_PTR highest = 0;
    GetCurrentThreadStackLimits(&lowest, &highest);
    // The last pages of the reservation hold the guard that commits the
    // stack as it grows and what the system keeps for handling an overflow.
    constexpr std::uintptr_t reserved = std::uintptr_t{64} << 10;
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return lowest != 0 && here > lowest + reserved ? here - lowest - reserved : 0;
}

} // namespace narv::sys
