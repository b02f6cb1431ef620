// The threads on which the engine works. The engine recurses as deep as the
// text nests, so it runs only on a stack sized for the text, never on the
// caller's: a conversion is handed to such a thread as one piece of work,
// its release included, and the caller waits for it once, in the way the
// program sets (a window keeps dispatching its events meanwhile). A wait
// given up (the program is ending) leaves the work to finish by itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>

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
// Whether the program is ending: then no work is handed over at all. It
// only asks: it changes nothing, and must not throw.
using ProgramEnding = bool (*)();

// Every later piece of work is waited for so. A null wait blocks until the
// work ends; a null ending never ends (the start).
void setEngineWait(EngineWait wait, ProgramEnding ending = nullptr) noexcept;

enum class EngineRun {
    done,     // the work has run
    givenUp,  // the program is ending: the work never started, or runs on by itself
    noThread, // no thread with the stack could be had; the work did not run
};

// Runs work on an engine thread whose stack holds the engine's calls on any
// text of up to textBytes, and waits for it. Work given up still runs,
// later, so it must own (or share) everything it touches. work must not
// throw.
EngineRun runOnEngine(std::size_t textBytes, std::function<void()> work);

// The stack that runOnEngine gives the work for such a text.
std::size_t engineStackBytes(std::size_t textBytes) noexcept;

// The longest text whose engine calls the calling thread's stack holds: 0
// on every thread but the engine's.
std::size_t engineTextRoom() noexcept;

// Work handed over and not finished, given up or not. While there is any,
// the process must not run its static destructors: the engine's own tables
// are freed there. (A thread kept idle for the next text waits outside the
// engine.)
std::size_t runningEngineThreads() noexcept;

} // namespace vorn::text::markdown
