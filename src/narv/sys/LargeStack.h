// Running a piece of work on a stack of a chosen size, for recursive code
// whose depth follows its input (the caller's own stack would overflow).
// The stack is reserved as address space: only the pages the work touches
// cost memory, so a stack of many gigabytes is cheap until it is used.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace narv::sys {

// A thread of its own with a stack of at least the given size. It may run on
// the processors a new thread is given: its creator's on Linux (a thread
// confined to some processors starts its threads there too), the process's
// on Windows.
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

    // The platform's thread and stack, defined by each backend.
    struct Handle;

private:
    std::unique_ptr<Handle> handle_;
};

// Runs work on a new thread with a stack of at least stackBytes and waits
// for it to finish. Returns false, without running work, when no such thread
// can be started. work must not throw.
bool runWithStack(std::size_t stackBytes, const std::function<void()>& work) noexcept;

} // namespace narv::sys
