#include "markdown/window/Report.h"

#include "markdown/config/Config.h"
#include "markdown/window/MainWindow.h"
#include "narv/sys/Process.h"
#include "vorn/text/markdown/EngineProcess.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <algorithm>
#include <limits>
#include <spdlog/logger.h>

namespace markdown::window {

bool report(const std::string& text, bool isInfo, std::uint32_t milliseconds) {
    MainWindow* mainWindow = MainWindow::instance();
    // The text is logged as it is: never a format string.
    const spdlog::string_view_t message(text);
    if (isInfo) {
        if (mainWindow != nullptr) {
            mainWindow->setErrorMessage(QString());
            mainWindow->setMessage(QString::fromStdString(text));
        }
        config::logger().log(spdlog::level::info, message);
        waitPumping(milliseconds);
        return true;
    }
    if (mainWindow != nullptr) {
        mainWindow->setErrorMessage(QString::fromStdString(text));
    }
    config::logger().log(spdlog::level::err, message);
    // Twice as long, without wrapping round for very long waits.
    const auto doubled =
        std::min<std::uint64_t>(std::uint64_t{milliseconds} * 2, std::numeric_limits<std::uint32_t>::max());
    waitPumping(static_cast<std::uint32_t>(doubled));
    return false;
}

void waitPumping(std::uint32_t milliseconds) {
    // Once the program is ending nothing waits.
    if (programEnding()) {
        return;
    }
    MainWindow* mainWindow = MainWindow::instance();
    // The window closing during the wait ends it, and every wait and dialog
    // loop it stands in, at once: the program is ending.
    QMetaObject::Connection closing;
    if (mainWindow != nullptr) {
        closing = QObject::connect(mainWindow, &QDialog::finished, [] { QCoreApplication::exit(0); });
    }
    narv::sys::sleepPumping(mainWindow != nullptr ? mainWindow->parentShell() : nullptr, milliseconds);
    QObject::disconnect(closing);
}

bool programEnding() {
    const MainWindow* mainWindow = MainWindow::instance();
    return mainWindow != nullptr && mainWindow->isClosed();
}

bool waitForEngine(vorn::text::markdown::EngineJob& job) {
    const QPointer<MainWindow> mainWindow = MainWindow::instance();
    // Most engine calls take less: no event is dispatched for them.
    constexpr std::chrono::milliseconds moment(20);
    if (job.waitFor(moment)) {
        return true;
    }
    if (QCoreApplication::instance() == nullptr) {
        while (!job.waitFor(std::chrono::hours(1))) {
        }
        return true;
    }
    const QPointer<QWidget> shell = mainWindow != nullptr ? mainWindow->parentShell() : nullptr;
    enum class Ending { Quit, Woken, Closed };
    while (!programEnding()) {
        Ending why = Ending::Quit;
        // Declared after why: its queued calls die with it.
        QEventLoop loop;
        const auto end = [&loop, &why](Ending reason) {
            why = reason;
            loop.exit();
        };
        // The engine's answer, or its end, makes the socket readable.
        QSocketNotifier answered(job.descriptor(), QSocketNotifier::Read);
        QObject::connect(&answered, &QSocketNotifier::activated, &loop, [end] { end(Ending::Woken); });
        if (mainWindow != nullptr) {
            QObject::connect(mainWindow, &QDialog::finished, &loop, [end] { end(Ending::Closed); });
            QObject::connect(mainWindow, &QObject::destroyed, &loop, [end] { end(Ending::Quit); });
        }
        if (shell != nullptr) {
            QObject::connect(shell, &QObject::destroyed, &loop, [end] { end(Ending::Quit); });
        }
        // Returns at once, without a reason of its own, when the
        // application quits or had been asked to.
        loop.exec();
        if (job.done()) {
            return true;
        }
        if (why == Ending::Quit) {
            return false;
        }
    }
    // Given up as the program ends: quitting ends every later wait of the
    // handler that asked (its report of the failure, say) at once.
    QCoreApplication::exit(0);
    return false;
}

} // namespace markdown::window
