#include "vorn/text/markdown/EngineThread.h"

#include "narv/sys/LargeStack.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace vorn::text::markdown {

namespace {

std::atomic<EngineWait> engineWait{nullptr};
std::atomic<std::size_t> runningThreads{0};

} // namespace

// What the caller and the engine's thread share; it lives as long as either.
struct EngineThread::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::function<void()>> work;
    std::uint64_t handedOver = 0; // pieces of work, counted from the start
    std::uint64_t finished = 0;
    bool ending = false;
    std::function<void()> wake; // the waiting thread's, while it watches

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
            const std::lock_guard lock(mutex);
            ++finished;
            changed.notify_all();
            if (wake) {
                wake();
            }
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

std::size_t runningEngineThreads() noexcept {
    return runningThreads.load();
}

EngineThread::EngineThread(std::size_t stackBytes) : state_(std::make_shared<State>()) {
    ++runningThreads;
    thread_ = std::make_unique<narv::sys::StackThread>(stackBytes, [state = state_]() mutable {
        state->serve();
        // The shared state goes first: nothing of the thread's is left
        // when it no longer counts as running.
        state.reset();
        --runningThreads;
    });
    if (!thread_->started()) {
        --runningThreads;
    }
}

EngineThread::~EngineThread() {
    bool idle = false;
    {
        const std::lock_guard lock(state_->mutex);
        state_->ending = true;
        idle = state_->finished == state_->handedOver;
        state_->changed.notify_all();
    }
    // An idle thread ends at once; one still at work is let go.
    if (idle) {
        thread_->join();
    }
}

bool EngineThread::started() const noexcept {
    return thread_->started();
}

bool EngineThread::run(std::function<void()> work) {
    std::uint64_t number = 0;
    {
        const std::lock_guard lock(state_->mutex);
        state_->work.push_back(std::move(work));
        number = ++state_->handedOver;
        state_->changed.notify_all();
    }
    Job job(state_, number);
    if (const EngineWait wait = engineWait.load()) {
        return wait(job);
    }
    job.block();
    return true;
}

} // namespace vorn::text::markdown
