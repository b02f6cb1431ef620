// The system's requests to end the program: SIGTERM (a logout, `kill`,
// `systemctl --user stop`), SIGHUP (its terminal gone) and SIGINT (Ctrl-C).
// Left to their default they end the process at once, before any exit step
// has run. Caught here, each only wakes the event loop, which then ends the
// program its own way.
#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>

namespace narv::sys {

class EndSignals {
public:
    // Catches the three signals for the rest of the process: their handler
    // writes one byte to a socket pair and nothing else. A signal ignored at
    // the start (`nohup`, a shell's background job) stays ignored. Once, at
    // the start, before any other thread exists. Should no socket pair be
    // had, the signals keep their default.
    static void catchAll();

    // While it lives, the calling thread's event loop runs onEnd after the
    // signals caught, those that came before it was made included (signals
    // that come close together run it once).
    explicit EndSignals(std::function<void()> onEnd);
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

private:
    std::function<void()> onEnd_;
    // Null when the signals were never caught.
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace narv::sys
