// Running a piece of work on a stack of a chosen size, for recursive code
// whose depth follows its input (the caller's own stack would overflow).
// The stack is reserved as address space: only the pages the work touches
// cost memory, so a stack of many gigabytes is cheap until it is used.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace narv::sys {

// A thread of its own with a stack of at least the given size.
class StackThread {
public:
    // Starts work on a new thread; started() tells whether one could be had
    // (the address space or the threads of the process may run out). work
    // must not throw.
    StackThread(std::size_t stackBytes, std::function<void()> work) noexcept;
    // Without join() the thread runs on by itself: whatever its work touches
    // must outlive it. Its stack is given back once it has ended.
    ~StackThread();
    StackThread(const StackThread&) = delete;
    StackThread& operator=(const StackThread&) = delete;

    bool started() const noexcept { return handle_ != nullptr; }
    // Waits for the work to end and gives the stack back. Nothing once
    // joined, or when the thread never started.
    void join() noexcept;

    // Runs the thread on that processor from now on (see StayOnProcessor),
    // or with -1 again on any it was allowed when it started. False when
    // the platform refuses; nothing changes then.
    bool runOn(int processor) noexcept;

    // The platform's thread and stack, defined by each backend.
    struct Handle;

private:
    std::unique_ptr<Handle> handle_;
};

// Keeps the calling thread on the processor it runs on now, while it lives;
// then it runs on any it was allowed before. Work handed to another thread
// that the caller waits for costs two wake-ups across processors, each slow
// where an idle processor sleeps deeply (a virtual one most of all); with
// both threads on one processor each is a mere switch. processor() is -1
// when the platform does not tell or refuses, and nothing changes then.
class StayOnProcessor {
public:
    StayOnProcessor() noexcept;
    ~StayOnProcessor();
    StayOnProcessor(const StayOnProcessor&) = delete;
    StayOnProcessor& operator=(const StayOnProcessor&) = delete;

    int processor() const noexcept { return processor_; }

private:
    int processor_ = -1;
};

// The processor the calling thread runs on at this moment; -1 when the
// platform does not tell.
int currentProcessor() noexcept;

// The bytes of stack left to the calling thread below the caller's frame,
// less the guard pages at its end: how deep a call made here may go. 0 when
// the platform does not tell.
std::size_t stackRoomLeft() noexcept;

// Runs work on a new thread with a stack of at least stackBytes and waits
// for it to finish. Returns false, without running work, when no such thread
// can be started. work must not throw.
bool runWithStack(std::size_t stackBytes, const std::function<void()>& work) noexcept;

} // namespace narv::sys
