#include "narv/sys/LargeStack.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace narv::sys {

// The stack is a private mapping made with MAP_NORESERVE: the kernel counts
// no memory for it until pages are touched, so even a mapping of many
// gigabytes succeeds under the default overcommit rules. The lowest page is a
// guard: running off the stack faults instead of writing into a neighbour.
struct StackThread::Handle {
    pthread_t thread{};
    void* mapping = nullptr;
    std::size_t mappingBytes = 0;
    std::function<void()> work;
    // Set by the thread as its work's last step; a thread let go is joined
    // (which then returns promptly) and its stack unmapped once this holds.
    std::atomic<bool> ended{false};

    ~Handle() {
        if (mapping != nullptr) {
            munmap(mapping, mappingBytes);
        }
    }
};

namespace {

void* runWork(void* handle) {
    auto* self = static_cast<StackThread::Handle*>(handle);
    self->work();
    self->work = nullptr;
    self->ended.store(true, std::memory_order_release);
    return nullptr;
}

// Threads let go by their owners, until they have ended and are reaped.
std::mutex lettingGo;
std::vector<std::unique_ptr<StackThread::Handle>>& letGo() {
    static auto* handles = new std::vector<std::unique_ptr<StackThread::Handle>>();
    return *handles;
}

// Joins the threads let go that have ended and gives their stacks back.
void reapEnded() {
    std::vector<std::unique_ptr<StackThread::Handle>> ended;
    {
        const std::lock_guard lock(lettingGo);
        auto& handles = letGo();
        const auto done = std::stable_partition(handles.begin(), handles.end(), [](const auto& handle) {
            return !handle->ended.load(std::memory_order_acquire);
        });
        std::move(done, handles.end(), std::back_inserter(ended));
        handles.erase(done, handles.end());
    }
    for (const auto& handle : ended) {
        pthread_join(handle->thread, nullptr);
    }
}

} // namespace

StackThread::StackThread(std::size_t stackBytes, std::function<void()> work) noexcept {
    reapEnded();
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const std::size_t usable =
        (std::max<std::size_t>(stackBytes, PTHREAD_STACK_MIN) + page - 1) / page * page;
    if (usable > SIZE_MAX - page) {
        return;
    }
    auto handle = std::make_unique<Handle>();
    handle->mappingBytes = usable + page;
    void* mapping = mmap(nullptr, handle->mappingBytes, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) {
        return;
    }
    handle->mapping = mapping;
    char* bottom = static_cast<char*>(mapping);
    if (mprotect(bottom, page, PROT_NONE) != 0) {
        return;
    }
    try {
        handle->work = std::move(work);
    } catch (...) {
        return;
    }
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) {
        return;
    }
    const bool created = pthread_attr_setstack(&attr, bottom + page, usable) == 0 &&
                         pthread_create(&handle->thread, &attr, runWork, handle.get()) == 0;
    pthread_attr_destroy(&attr);
    if (created) {
        handle_ = std::move(handle);
    }
}

StackThread::~StackThread() {
    if (handle_ == nullptr) {
        return;
    }
    // The thread keeps its handle (and so its stack) until it is reaped.
    const std::lock_guard lock(lettingGo);
    try {
        letGo().push_back(std::move(handle_));
    } catch (...) {
        // Without room to remember it, the thread and its stack are leaked
        // rather than freed under it.
        pthread_detach(handle_.release()->thread);
    }
}

void StackThread::join() noexcept {
    if (handle_ != nullptr) {
        pthread_join(handle_->thread, nullptr);
        handle_.reset();
    }
}

} // namespace narv::sys
