#include "narv/sys/linux/EndSignals.h"

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace narv::sys {

namespace {

// The handler writes to the first, the event loop reads the second. Set
// before any handler is installed and never closed.
int wakeEnds[2] = {-1, -1};

extern "C" void wakeEventLoop(int) {
    const int saved = errno;
    const char byte = 0;
    // A full socket already holds a wake: the byte may be dropped then.
    if (::write(wakeEnds[0], &byte, 1) < 0) {
    }
    errno = saved;
}

} // namespace

void EndSignals::catchAll() {
    if (wakeEnds[0] != -1 ||
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, wakeEnds) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = &wakeEventLoop;
    sigemptyset(&action.sa_mask);
    // A call that the signal interrupts goes on as if it had not come.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        // One ignored at the start stays ignored: the user chose so
        // (`nohup`, a background job of a shell).
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler != SIG_IGN) {
            ::sigaction(signal, &action, nullptr);
        }
    }
}

EndSignals::EndSignals(std::function<void()> onEnd) : onEnd_(std::move(onEnd)) {
    if (wakeEnds[1] == -1) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(wakeEnds[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
        char bytes[64];
        while (::read(wakeEnds[1], bytes, sizeof bytes) > 0) {
        }
        onEnd_();
    });
}

} // namespace narv::sys
