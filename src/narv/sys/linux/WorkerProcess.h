// A helper program in a process of its own, talked to over a socket pair,
// with hard limits of its own: a job that may take all the memory it can get
// or crash takes the helper down, never its parent. Linux only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace narv::sys::linux {

struct WorkerLimits {
    std::uint64_t addressSpaceBytes = 0; // RLIMIT_AS; 0 leaves the inherited limit
    std::uint64_t stackBytes = 0;        // RLIMIT_STACK: the main thread's room
};

class WorkerProcess {
public:
    // Starts the program with its end of the socket pair as descriptor 3,
    // standard input and output on /dev/null, standard error shared, and no
    // other descriptor; the kernel's out-of-memory killer takes it first, it
    // writes no core file. Raises narv::core::IOException ("<program> ::
    // <reason>") when it cannot be started.
    WorkerProcess(const std::string& program, const WorkerLimits& limits);
    // A worker still running is killed.
    ~WorkerProcess();
    WorkerProcess(const WorkerProcess&) = delete;
    WorkerProcess& operator=(const WorkerProcess&) = delete;

    int socket() const noexcept { return socket_; }
    pid_t pid() const noexcept { return pid_; }
    // Whether the worker has hung up, or said something unasked: an idle
    // worker that is of no more use.
    bool hungUp() const noexcept;
    // Kills the worker (a no-op once it has ended) and returns how it ended,
    // as waitpid tells it.
    int stop() noexcept;

private:
    int socket_ = -1;
    pid_t pid_ = -1;
    int status_ = 0;
};

// Whole writes to a socket and reads from a descriptor, going on after
// interruptions. writeAll: false when the peer is gone (no SIGPIPE).
// readAll: the bytes read, fewer than asked only at the end of input or on
// an error.
bool writeAll(int fd, const void* bytes, std::size_t size) noexcept;
std::size_t readAll(int fd, void* bytes, std::size_t size) noexcept;
// Waits up to the milliseconds (-1: no bound) for the descriptor to have
// input or to reach its end; true when it has.
bool waitReadable(int fd, int milliseconds) noexcept;

} // namespace narv::sys::linux
