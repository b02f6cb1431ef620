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
    int processor = -1; // the one it is kept on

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

namespace {

// The processors of the process: a thread may run on any of them.
DWORD_PTR processProcessors() noexcept {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    return GetProcessAffinityMask(GetCurrentProcess(), &process, &system) ? process : 0;
}

// The mask of one processor of the process; 0 when there is none such (the
// processor is outside the process's group, or not the process's).
DWORD_PTR onlyProcessor(int processor) noexcept {
    if (processor < 0 || processor >= static_cast<int>(sizeof(DWORD_PTR) * 8)) {
        return 0;
    }
    const DWORD_PTR mask = DWORD_PTR{1} << processor;
    return (processProcessors() & mask) != 0 ? mask : 0;
}

} // namespace

bool StackThread::runOn(int processor) noexcept {
    if (handle_ == nullptr) {
        return false;
    }
    if (processor == handle_->processor) {
        return true;
    }
    const DWORD_PTR mask = processor >= 0 ? onlyProcessor(processor) : processProcessors();
    if (mask == 0 || SetThreadAffinityMask(handle_->thread, mask) == 0) {
        return false;
    }
    handle_->processor = processor;
    return true;
}

int currentProcessor() noexcept {
    return static_cast<int>(GetCurrentProcessorNumber());
}

StayOnProcessor::StayOnProcessor() noexcept {
    const int here = currentProcessor();
    const DWORD_PTR mask = onlyProcessor(here);
    if (mask != 0 && SetThreadAffinityMask(GetCurrentThread(), mask) != 0) {
        processor_ = here;
    }
}

// Back to every processor of the process: nothing in the program narrows a
// thread's processors otherwise.
StayOnProcessor::~StayOnProcessor() {
    if (processor_ >= 0) {
        SetThreadAffinityMask(GetCurrentThread(), processProcessors());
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
