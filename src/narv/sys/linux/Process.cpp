#include "narv/sys/Process.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace narv::sys {

namespace {

enum class Ending { Running, TimeUp, ShellGone };

// Runs a nested event loop for the milliseconds, or until the watched widget
// (when given) is destroyed. The loop blocks between events instead of
// polling. QCoreApplication::exit() ends every running loop of the thread
// and makes a new one return at once, so a wait that ends without a reason
// of its own was ended by the application quitting.
Ending waitInLoop(QWidget* watched, std::uint32_t milliseconds) {
    QEventLoop loop;
    Ending ending = Ending::Running;
    QElapsedTimer clock;
    clock.start();

    QTimer timer;
    timer.setSingleShot(true);
    // A coarse timer may fire a little early; the wait must not end before
    // its time.
    timer.setTimerType(Qt::PreciseTimer);
    // QTimer takes a signed millisecond count: longer waits run in steps.
    const auto startStep = [&] {
        const auto elapsed = static_cast<quint64>(clock.elapsed());
        const quint64 remaining = elapsed < milliseconds ? milliseconds - elapsed : 0;
        timer.start(static_cast<int>(std::min<quint64>(remaining, std::numeric_limits<int>::max())));
    };
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        if (static_cast<quint64>(clock.elapsed()) < milliseconds) {
            startStep();
            return;
        }
        ending = Ending::TimeUp;
        loop.exit();
    });
    if (watched != nullptr) {
        QObject::connect(watched, &QObject::destroyed, &loop, [&] {
            ending = Ending::ShellGone;
            loop.exit();
        });
    }
    startStep();
    loop.exec();
    return ending;
}

} // namespace

bool pumpMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Whether the application is quitting shows only to an event loop: one
    // started then returns at once, and one running is ended by the quit.
    // Otherwise the queued exit ends this one straight away.
    QEventLoop loop;
    bool drained = false;
    QMetaObject::invokeMethod(
        &loop,
        [&] {
            drained = true;
            loop.exit();
        },
        Qt::QueuedConnection);
    loop.exec();
    return drained;
}

bool pumpFor(std::uint32_t milliseconds) {
    if (milliseconds == 0) {
        return true;
    }
    return waitInLoop(nullptr, milliseconds) == Ending::TimeUp;
}

bool sleepPumping(ShellHandle shell, std::uint32_t milliseconds) {
    if (milliseconds == 0) {
        return true;
    }
    if (shell == nullptr) {
        return false;
    }
    return waitInLoop(shell, milliseconds) == Ending::TimeUp;
}

} // namespace narv::sys
