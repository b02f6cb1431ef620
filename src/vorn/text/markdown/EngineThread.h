// The thread on which the engine works on one document. The engine recurses
// as deep as the text nests, so its calls run on a stack sized for the text,
// never on the caller's. The caller waits for each call in the way the
// program sets (a window keeps dispatching its events meanwhile), and may
// give a call up when the program ends: the thread then runs on by itself,
// on state that it shares, never on the caller's.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace narv::sys {
class StackThread;
}

namespace vorn::text::markdown {

// A piece of work handed to an engine thread, as the thread that waits for
// it sees it.
class EngineJob {
public:
    virtual ~EngineJob() = default;

    // Whether the work has run to its end.
    virtual bool done() const = 0;
    // Blocks for at most the time; true once the work has run to its end.
    virtual bool waitFor(std::chrono::milliseconds time) const = 0;
    // wake is called once the work has run to its end: from the engine's
    // thread, or here at once when it has already. Never after unwatch() has
    // returned, so wake may refer to the waiter's own state.
    virtual void watch(std::function<void()> wake) = 0;
    virtual void unwatch() = 0;
};

// How a thread waits for the engine: true once the job has run to its end,
// false when the waiter gives it up (the program is ending). Must not throw.
using EngineWait = bool (*)(EngineJob& job);

// Every later wait waits so; null (the start) blocks until the job ends.
void setEngineWait(EngineWait wait) noexcept;

// Whether the waits still wait: false once the wait set gives up even work
// that has already run to its end (the program is ending). Work that needs
// no other thread is given up then too.
bool engineWaitGoesOn() noexcept;

// Engine threads with work handed over and not finished: calls given up
// and releases not waited for included. While there are any, the process
// must not run its static destructors: the engine's own tables are freed
// there. (A thread kept idle for the next document waits outside the
// engine.)
std::size_t runningEngineThreads() noexcept;

class EngineThread {
public:
    // A thread with a stack of stackBytes; see started().
    explicit EngineThread(std::size_t stackBytes);
    // The thread ends once the work handed to it has run: at once when idle,
    // by itself later when a call was given up or the last work is running.
    ~EngineThread();
    EngineThread(const EngineThread&) = delete;
    EngineThread& operator=(const EngineThread&) = delete;

    // False when no thread with such a stack could be had.
    bool started() const noexcept;

    // Hands over the document's last work (its release) without waiting for
    // it. A short text's thread, idle until then, is kept for the next
    // document, which it serves once this work has run.
    void finish(std::function<void()> last) noexcept;

    // Runs work on the thread after the work handed over before, and waits
    // for it. False when the wait gave it up: the work still runs, later, so
    // it must own (or share) everything it touches. False at once, with
    // nothing run, when the thread never started.
    bool run(std::function<void()> work);

    // What the caller and the thread share.
    struct State;

private:
    std::shared_ptr<State> state_;
    std::unique_ptr<narv::sys::StackThread> thread_;
    bool keepable_ = false; // its stack suits the next short text
};

} // namespace vorn::text::markdown
