#include "vorn/text/markdown/EngineThread.h"

#include "narv/sys/LargeStack.h"
#include "vorn/text/markdown/Markdown.h"

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace vorn::text::markdown {

namespace {

// The stack of an engine thread. The engine recurses as deep as the text
// nests, and the depth any text can reach is bounded by its length: each
// level takes at least one byte. Measured with discount 2.2.7 (compile,
// body, table of contents and release, on a stack filled with a pattern;
// bench/EngineStack.cpp), in stack bytes per byte of text:
//   a run of '>' (one block quote per byte)            224
//   runs of "- >" or ">- " (a list and a quote)         149
//   runs of ">\r", "- ", "+ ", "* ", "> - ", ">\t"      112
//   runs of "1. "                                       75
//   runs of "-   "                                      56
//   runs of '*' or '_' around a word (emphasis)         28
//   runs of "12345678901. " (long ordinals)             17
//   lines of one word (the release, per line)            6
//   headings with a table of contents                    4
//   brackets, links, images, code spans, tables, HTML    under 2
// Costs are linear: 10 000, 40 000 and 100 000 levels give the same figure.
// Twice the worst of these, plus a margin for the calls' fixed frames (the
// deepest of them under 10 KB, the conversion's own far less), holds every
// text of up to maxTextBytes: at most 64 GiB of address space, of which only
// the touched pages cost memory.
constexpr std::size_t stackBytesPerTextByte = 512;
constexpr std::size_t stackMarginBytes = std::size_t{8} << 20;
static_assert(maxTextBytes <= (SIZE_MAX - stackMarginBytes) / stackBytesPerTextByte);
static_assert(maxTextBytes <= static_cast<std::size_t>(INT_MAX)); // the engine's lengths are ints

// Most texts are under a hundred kilobytes: one thread is kept for them
// between conversions, as starting a thread for each costs more than
// converting one. Its stack is reserved for the longest of them; at most
// what they touched of it stays in memory while it waits.
constexpr std::size_t keptStackBytes = std::size_t{64} << 20;

constexpr std::size_t textRoomOf(std::size_t stackBytes) {
    return (stackBytes - stackMarginBytes) / stackBytesPerTextByte;
}

std::atomic<EngineWait> engineWait{nullptr};
std::atomic<ProgramEnding> programEnding{nullptr};
// Work handed over and not finished.
std::atomic<std::size_t> unfinished{0};
// What the calling thread's stack holds; set by each engine thread.
thread_local std::size_t textRoom = 0;

// One conversion's work, shared by its engine thread and the caller that
// waits for it.
class Job final : public EngineJob {
public:
    explicit Job(std::function<void()> work) : work_(std::move(work)) {}

    // On the engine's thread; the work's own state is released there too.
    void run() {
        work_();
        work_ = nullptr;
        {
            const std::lock_guard lock(mutex_);
            --unfinished;
            done_ = true;
            if (wake_) {
                wake_();
            }
        }
        changed_.notify_all();
    }

    bool done() const override {
        const std::lock_guard lock(mutex_);
        return done_;
    }

    bool waitFor(std::chrono::milliseconds time) const override {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, time, [this] { return done_; });
    }

    void watch(std::function<void()> wake) override {
        const std::lock_guard lock(mutex_);
        if (done_) {
            wake();
            return;
        }
        wake_ = std::move(wake);
    }

    void unwatch() override {
        // Under the lock: once this returns, the engine's thread cannot be
        // inside the waiter's wake.
        const std::lock_guard lock(mutex_);
        wake_ = nullptr;
    }

    void block() const {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return done_; });
    }

private:
    std::function<void()> work_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool done_ = false;
    std::function<void()> wake_; // the waiting thread's, while it watches
};

// An engine thread: it runs the jobs handed to it one after the other.
class Worker {
public:
    explicit Worker(std::size_t stackBytes)
        : slot_(std::make_shared<Slot>()), thread_(stackBytes, [slot = slot_, room = textRoomOf(stackBytes)] {
              textRoom = room;
              serve(*slot);
          }) {}

    // An idle thread ends now; one still at work (given up) is let go, and
    // ends by itself once its job has run.
    ~Worker() {
        if (!started()) {
            return;
        }
        {
            const std::lock_guard lock(slot_->mutex);
            slot_->ending = true;
        }
        slot_->handed.notify_all();
        if (current_ == nullptr || current_->done()) {
            thread_.join();
        }
    }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    bool started() const noexcept { return thread_.started(); }

    void hand(const std::shared_ptr<Job>& job) {
        ++unfinished;
        {
            const std::lock_guard lock(slot_->mutex);
            slot_->job = job;
        }
        slot_->handed.notify_all();
        current_ = job;
    }

private:
    struct Slot {
        std::mutex mutex;
        std::condition_variable handed;
        std::shared_ptr<Job> job; // handed over, not yet taken
        bool ending = false;
    };

    // A job handed over before the end still runs.
    static void serve(Slot& slot) {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(slot.mutex);
                slot.handed.wait(lock, [&slot] { return slot.job != nullptr || slot.ending; });
                if (slot.job == nullptr) {
                    return;
                }
                job = std::move(slot.job);
            }
            job->run();
        }
    }

    std::shared_ptr<Slot> slot_;
    std::shared_ptr<Job> current_;
    narv::sys::StackThread thread_; // last: started once the rest is set
};

// The kept thread while it is idle; null while a conversion has it (a
// second one meanwhile, from a window's nested wait, gets a thread of its
// own). Never destroyed: the thread may be waiting while the process exits.
std::mutex keeping;
std::unique_ptr<Worker>& kept() {
    static auto* worker = new std::unique_ptr<Worker>();
    return *worker;
}

} // namespace

void setEngineWait(EngineWait wait, ProgramEnding ending) noexcept {
    engineWait.store(wait);
    programEnding.store(ending);
}

std::size_t engineStackBytes(std::size_t textBytes) noexcept {
    return textBytes * stackBytesPerTextByte + stackMarginBytes;
}

std::size_t engineTextRoom() noexcept {
    return textRoom;
}

std::size_t runningEngineThreads() noexcept {
    return unfinished.load();
}

EngineRun runOnEngine(std::size_t textBytes, std::function<void()> work) {
    if (const ProgramEnding ending = programEnding.load(); ending != nullptr && ending()) {
        return EngineRun::givenUp;
    }
    const bool keepable = textBytes <= textRoomOf(keptStackBytes);
    std::unique_ptr<Worker> worker;
    if (keepable) {
        const std::lock_guard lock(keeping);
        worker = std::move(kept());
    }
    if (worker == nullptr) {
        worker = std::make_unique<Worker>(keepable ? keptStackBytes : engineStackBytes(textBytes));
    }
    if (!worker->started()) {
        return EngineRun::noThread;
    }
    const auto job = std::make_shared<Job>(std::move(work));
    worker->hand(job);
    bool done = true;
    if (const EngineWait wait = engineWait.load()) {
        done = wait(*job);
    } else {
        job->block();
    }
    if (done && keepable) {
        const std::lock_guard lock(keeping);
        if (kept() == nullptr) {
            kept() = std::move(worker);
        }
    }
    return done ? EngineRun::done : EngineRun::givenUp;
}

} // namespace vorn::text::markdown
