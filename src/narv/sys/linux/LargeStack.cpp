#include "narv/sys/LargeStack.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace narv::sys {

namespace {

// The processors the calling thread may run on, taken once, before any
// StayOnProcessor narrows them: nothing else in the program changes them.
struct Allowed {
    cpu_set_t set{};
    bool known = false;
};

const Allowed& allowedHere() noexcept {
    thread_local const Allowed allowed = [] {
        Allowed found;
        found.known = pthread_getaffinity_np(pthread_self(), sizeof found.set, &found.set) == 0;
        return found;
    }();
    return allowed;
}

// The set of that one processor; false when it is not among those allowed.
bool onlyProcessor(int processor, const cpu_set_t& allowed, cpu_set_t& only) noexcept {
    if (processor < 0 || processor >= CPU_SETSIZE || !CPU_ISSET(processor, &allowed)) {
        return false;
    }
    CPU_ZERO(&only);
    CPU_SET(processor, &only);
    return true;
}

} // namespace

// The stack is a private mapping made with MAP_NORESERVE: the kernel counts
// no memory for it until pages are touched, so even a mapping of many
// gigabytes succeeds under the default overcommit rules. The lowest page is a
// guard: running off the stack faults instead of writing into a neighbour.
struct StackThread::Handle {
    pthread_t thread{};
    // The processors it may run on; the one it is kept on, or -1.
    cpu_set_t allowed{};
    bool allowedKnown = false;
    int processor = -1;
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
    // A new thread may run where its creator may, even while the creator is
    // kept on one processor.
    const Allowed& allowed = allowedHere();
    if (allowed.known && pthread_attr_setaffinity_np(&attr, sizeof allowed.set, &allowed.set) == 0) {
        handle->allowed = allowed.set;
        handle->allowedKnown = true;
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

bool StackThread::runOn(int processor) noexcept {
    if (handle_ == nullptr || !handle_->allowedKnown) {
        return false;
    }
    if (processor == handle_->processor) {
        return true;
    }
    cpu_set_t only;
    if (processor >= 0 && !onlyProcessor(processor, handle_->allowed, only)) {
        return false;
    }
    const cpu_set_t& set = processor >= 0 ? only : handle_->allowed;
    if (pthread_setaffinity_np(handle_->thread, sizeof set, &set) != 0) {
        return false;
    }
    handle_->processor = processor;
    return true;
}

int currentProcessor() noexcept {
    return sched_getcpu();
}

StayOnProcessor::StayOnProcessor() noexcept {
    const Allowed& allowed = allowedHere();
    const int here = sched_getcpu();
    cpu_set_t only;
    if (!allowed.known || !onlyProcessor(here, allowed.set, only)) {
        return;
    }
    if (pthread_setaffinity_np(pthread_self(), sizeof only, &only) == 0) {
        processor_ = here;
    }
}

StayOnProcessor::~StayOnProcessor() {
    if (processor_ >= 0) {
        const Allowed& allowed = allowedHere();
        pthread_setaffinity_np(pthread_self(), sizeof allowed.set, &allowed.set);
    }
}

namespace {

// The lowest address the calling thread's stack may reach, found once per
// thread (for the main thread the C library reads the process's stack limit
// and its mappings). A megabyte above it is left out as well: the kernel
// keeps such a gap below the main thread's growing stack.
std::uintptr_t stackFloor() noexcept {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) {
        return 0;
    }
    void* lowest = nullptr;
    std::size_t size = 0;
    std::size_t guard = 0;
    const bool known =
        pthread_attr_getstack(&attr, &lowest, &size) == 0 && pthread_attr_getguardsize(&attr, &guard) == 0;
    pthread_attr_destroy(&attr);
    if (!known || lowest == nullptr) {
        return 0;
    }
    constexpr std::uintptr_t growthGap = std::uintptr_t{1} << 20;
    return reinterpret_cast<std::uintptr_t>(lowest) + guard + growthGap;
}

} // namespace

std::size_t stackRoomLeft() noexcept {
    thread_local const std::uintptr_t floor = stackFloor();
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return floor != 0 && here > floor ? here - floor : 0;
}

} // namespace narv::sys
