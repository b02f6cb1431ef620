#include "narv/sys/LargeStack.h"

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

} // namespace narv::sys
