#include "vorn/text/markdown/EngineThread.h"

#include "narv/sys/LargeStack.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace vorn::text::markdown {

namespace {

std::atomic<EngineWait> engineWait{nullptr};
// Threads with work handed over and not finished.
std::atomic<std::size_t> busyThreads{0};

// Most texts that need a thread of their own are under a hundred kilobytes:
// one thread is kept for them between documents, as starting a thread for
// each costs more than converting one. Its stack is reserved for every text
// that needs up to this much; at most that much of it stays in memory while
// it waits.
constexpr std::size_t keptStackBytes = std::size_t{64} << 20;

} // namespace

// What the caller and the engine's thread share; it lives as long as either.
struct EngineThread::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> work;
    // Pieces of work, counted from the start.
    std::uint64_t handedOver = 0;
    std::uint64_t finished = 0;
    bool ending = false;
    std::function<void()> wake; // the waiting thread's, while it watches

    // Queues the work; its number. Under the mutex; the caller tells the
    // thread once it has let go of the mutex, so that the thread, woken
    // perhaps on the caller's own processor, does not wait for it at once.
    std::uint64_t handOver(std::function<void()> next) {
        work.push_back(std::move(next));
        if (finished == handedOver) {
            ++busyThreads;
        }
        return ++handedOver;
    }

    // The thread's loop: each piece of work in turn, until told to end with
    // nothing left to do.
    void serve() {
        for (;;) {
            std::function<void()> next;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return !work.empty() || ending; });
                if (work.empty()) {
                    return;
                }
                next = std::move(work.front());
                work.pop_front();
            }
            next();
            next = nullptr;
            {
                const std::lock_guard lock(mutex);
                if (++finished == handedOver) {
                    --busyThreads;
                }
                if (wake) {
                    wake();
                }
            }
            changed.notify_all();
        }
    }
};

namespace {

class Job final : public EngineJob {
public:
    Job(std::shared_ptr<EngineThread::State> state, std::uint64_t number)
        : state_(std::move(state)), number_(number) {}

    bool done() const override {
        const std::lock_guard lock(state_->mutex);
        return state_->finished >= number_;
    }

    bool waitFor(std::chrono::milliseconds time) const override {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, time, [this] { return state_->finished >= number_; });
    }

    void watch(std::function<void()> wake) override {
        const std::lock_guard lock(state_->mutex);
        if (state_->finished >= number_) {
            wake();
            return;
        }
        state_->wake = std::move(wake);
    }

    void unwatch() override {
        // Under the lock: once this returns, the engine's thread cannot be
        // inside the waiter's wake.
        const std::lock_guard lock(state_->mutex);
        state_->wake = nullptr;
    }

    void block() const {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [this] { return state_->finished >= number_; });
    }

private:
    std::shared_ptr<EngineThread::State> state_;
    std::uint64_t number_;
};

} // namespace

void setEngineWait(EngineWait wait) noexcept {
    engineWait.store(wait);
}

namespace {

// Work that has run to its end before anyone waits for it.
class FinishedJob final : public EngineJob {
public:
    bool done() const override { return true; }
    bool waitFor(std::chrono::milliseconds) const override { return true; }
    void watch(std::function<void()> wake) override { wake(); }
    void unwatch() override {}
};

} // namespace

bool engineWaitGoesOn() noexcept {
    const EngineWait wait = engineWait.load();
    if (wait == nullptr) {
        return true;
    }
    FinishedJob finished;
    return wait(finished);
}

std::size_t runningEngineThreads() noexcept {
    return busyThreads.load();
}

namespace {

struct KeptThread {
    std::shared_ptr<EngineThread::State> state;
    std::unique_ptr<narv::sys::StackThread> thread;
};

std::mutex keeping;
// Never destroyed: a kept thread may wait on it while the process exits.
KeptThread& kept() {
    static auto* thread = new KeptThread();
    return *thread;
}

} // namespace

EngineThread::EngineThread(std::size_t stackBytes) {
    if (stackBytes <= keptStackBytes) {
        keepable_ = true;
        stackBytes = keptStackBytes;
        const std::lock_guard lock(keeping);
        if (kept().thread != nullptr) {
            state_ = std::move(kept().state);
            thread_ = std::move(kept().thread);
            return;
        }
    }
    state_ = std::make_shared<State>();
    thread_ = std::make_unique<narv::sys::StackThread>(stackBytes, [state = state_] { state->serve(); });
}

EngineThread::~EngineThread() {
    if (thread_ == nullptr || !thread_->started()) {
        return; // kept, or never started
    }
    bool idle = false;
    {
        const std::lock_guard lock(state_->mutex);
        idle = state_->finished == state_->handedOver;
        state_->ending = true;
        state_->changed.notify_all();
    }
    // An idle thread ends at once; one still at work is let go.
    if (idle) {
        thread_->join();
    }
}

void EngineThread::finish(std::function<void()> last) noexcept {
    if (!started()) {
        return;
    }
    // The release is not waited for. A kept thread stays on the processor of
    // the last wait: the release runs there once the caller next waits or
    // yields, and the next text's work queues behind it. Set free, it would
    // be woken elsewhere, and the next wait would pay that wake-up.
    bool idle = false;
    try {
        const std::lock_guard lock(state_->mutex);
        idle = state_->finished == state_->handedOver;
        state_->handOver(std::move(last));
    } catch (...) {
        return; // no memory to hand it over: it is not done
    }
    state_->changed.notify_all();
    if (idle && keepable_) {
        const std::lock_guard lock(keeping);
        if (kept().thread == nullptr) {
            kept().state = std::move(state_);
            kept().thread = std::move(thread_);
        }
    }
}

bool EngineThread::started() const noexcept {
    return thread_->started();
}

bool EngineThread::run(std::function<void()> work) {
    if (!started()) {
        return false;
    }
    // A short text's work takes milliseconds at most: handing it over and
    // back on one processor is a mere switch, where across processors each
    // wake-up can cost as much as a short text's conversion. Long work runs
    // wherever the system puts it.
    std::optional<narv::sys::StayOnProcessor> here;
    if (keepable_) {
        here.emplace();
        if (here->processor() >= 0) {
            thread_->runOn(here->processor());
        }
    }
    std::uint64_t number = 0;
    {
        const std::lock_guard lock(state_->mutex);
        number = state_->handOver(std::move(work));
    }
    state_->changed.notify_all();
    Job job(state_, number);
    if (const EngineWait wait = engineWait.load()) {
        return wait(job);
    }
    job.block();
    return true;
}

} // namespace vorn::text::markdown
