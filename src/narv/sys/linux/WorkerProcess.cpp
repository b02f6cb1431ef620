/*
 * Starts a worker program as a child process and keeps the parent's end of a socket pair that
 * joins them. Before exec the child caps its address space and stack, turns off core files, clears
 * its signal mask and raises its out-of-memory score. It then puts /dev/null on descriptors 0 and
 * 1, the socket on 3 and a report pipe on 4. The parent learns from that pipe whether exec worked.
 * stop kills and reaps the child once; the free functions write, read and poll descriptors and
 * retry on EINTR.
 */
#include "narv/sys/linux/WorkerProcess.h"

#include "narv/core/Exception.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace narv::sys::linux {

namespace {

void lower(int resource, std::uint64_t bytes) noexcept {
    rlimit limit{};
    if (bytes == 0 || getrlimit(resource, &limit) != 0) {
        return;
    }
    // Sets the soft limit to bytes, capped by the hard limit: with a hard limit of 4 GiB, asking
    // for 8 GiB sets 4 GiB, and an infinite hard limit takes bytes as given. Zero leaves the limit
    // alone.
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? bytes : std::min<rlim_t>(bytes, limit.rlim_max);
    setrlimit(resource, &limit);
}

// Between fork and exec: async-signal-safe calls only. Ends the child with
// errno written to the report pipe when the program cannot run.
[[noreturn]] void becomeWorker(const char* program, int socket, int report, const WorkerLimits& limits) {
    lower(RLIMIT_AS, limits.addressSpaceBytes);
    lower(RLIMIT_STACK, limits.stackBytes);
    // Soft and hard limits both zero, so the worker cannot raise the limit back.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // The forking thread's blocked signals would stay blocked in the worker.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (const int adjust = open("/proc/self/oom_score_adj", O_WRONLY | O_CLOEXEC); adjust >= 0) {
        (void)!write(adjust, "1000", 4);
        close(adjust);
    }
    const int null = open("/dev/null", O_RDWR);
    // dup2 clears close-on-exec, so descriptor 4 gets it back. Without it the worker would keep
    // the pipe open and the parent's read would never see its end.
    if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(socket, 3) != 3 || dup2(report, 4) != 4 ||
        fcntl(4, F_SETFD, FD_CLOEXEC) != 0) {
        const int error = errno;
        (void)!write(report, &error, sizeof error);
        _exit(127);
    }
    // Nothing above descriptor 4 reaches the worker.
    close_range(5, ~0U, 0);
    char* const argv[] = {const_cast<char*>(program), nullptr};
    execv(program, argv);
    const int error = errno;
    (void)!write(4, &error, sizeof error);
    _exit(127);
}

} // namespace

WorkerProcess::WorkerProcess(const std::string& program, const WorkerLimits& limits) {
    int pair[2];
    int report[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        throw core::IOException(program + " :: " + std::strerror(errno));
    }
    if (pipe2(report, O_CLOEXEC) != 0) {
        const int error = errno;
        close(pair[0]);
        close(pair[1]);
        throw core::IOException(program + " :: " + std::strerror(error));
    }
    pid_ = fork();
    if (pid_ == 0) {
        becomeWorker(program.c_str(), pair[1], report[1], limits);
    }
    const int forkError = errno;
    close(pair[1]);
    // The parent's copy of the write end must be closed before reading, or the read below would
    // never see end of file.
    close(report[1]);
    socket_ = pair[0];
    // The report pipe ends empty once the program runs.
    int error = forkError;
    // readAll returns zero only at end of file, which comes when exec closes the child's copy of
    // the pipe. A child that fails writes its errno, for example ENOENT for a missing program, and
    // that errno becomes the message. After a failed fork, the error is fork's errno.
    const bool started = pid_ > 0 && readAll(report[0], &error, sizeof error) == 0;
    close(report[0]);
    if (!started) {
        // Kills and reaps a child that was forked but could not run; after a failed fork pid_ is
        // -1 and nothing is killed.
        stop();
        close(socket_);
        throw core::IOException(program + " :: " + std::strerror(error));
    }
}

WorkerProcess::~WorkerProcess() {
    stop();
    close(socket_);
}

bool WorkerProcess::hungUp() const noexcept {
    // A zero timeout polls once: true when data is waiting or the worker has closed its end.
    return waitReadable(socket_, 0);
}

int WorkerProcess::stop() noexcept {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        // Reaping leaves no zombie, and setting pid_ to -1 makes any later call return the saved
        // status without killing again.
        while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    return status_;
}

bool writeAll(int fd, const void* bytes, std::size_t size) noexcept {
    const auto* at = static_cast<const char*>(bytes);
    while (size > 0) {
        // No SIGPIPE when the peer is gone.
        const ssize_t written = send(fd, at, size, MSG_NOSIGNAL);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        // A send of zero bytes counts as failure too, so the loop cannot spin.
        if (written <= 0) {
            return false;
        }
        at += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Returns the count read before end of file or an error; a short count means the other end closed
// or failed.
std::size_t readAll(int fd, void* bytes, std::size_t size) noexcept {
    auto* at = static_cast<char*>(bytes);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, at + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool waitReadable(int fd, int milliseconds) noexcept {
    pollfd watched{fd, POLLIN, 0};
    int ready = 0;
    while ((ready = poll(&watched, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    // False both on timeout and on a poll error other than EINTR.
    return ready > 0;
}

} // namespace narv::sys::linux
