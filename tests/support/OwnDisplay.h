// An X display of the test's own (Xvfb, its number chosen by the server)
// with a notification-area host (trayer) at its bottom right, while the
// object lives: tests that click on the screen run there side by side with
// others without meeting their windows or pointer.
#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace support {

class OwnDisplay {
public:
    OwnDisplay() {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() ||
            QStandardPaths::findExecutable("trayer").isEmpty() ||
            QStandardPaths::findExecutable("xdotool").isEmpty()) {
            why_ = "Xvfb, trayer or xdotool is missing";
            return;
        }
        int numberPipe[2];
        if (::pipe2(numberPipe, O_CLOEXEC) != 0) {
            why_ = "no pipe";
            return;
        }
        server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server_.setStandardOutputFile(QProcess::nullDevice());
        const int writeEnd = numberPipe[1];
        // The server writes the number it chose to the descriptor it is given.
        server_.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, 3); });
        server_.start("Xvfb", {"-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        ::close(numberPipe[1]);
        std::string number;
        char c = 0;
        while (number.find('\n') == std::string::npos && ::read(numberPipe[0], &c, 1) == 1) {
            number += c;
        }
        ::close(numberPipe[0]);
        if (number.empty() || number.back() != '\n') {
            why_ = "Xvfb did not start";
            return;
        }
        number.pop_back();
        display_ = ":" + number;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromStdString(display_));
        tray_.setProcessEnvironment(environment);
        tray_.setStandardOutputFile(QProcess::nullDevice());
        tray_.setStandardErrorFile(QProcess::nullDevice());
        tray_.start("trayer",
                    {"--edge", "bottom", "--align", "right", "--widthtype", "request", "--height", "24"});
        // Up to 15 s: a busy machine starts it slowly.
        for (int tries = 0; tries < 300; ++tries) {
            QProcess search;
            search.setProcessEnvironment(environment);
            search.start("xdotool", {"search", "--class", "trayer"});
            if (search.waitForFinished(5000) && search.exitCode() == 0) {
                return;
            }
            QThread::msleep(50);
        }
        why_ = "trayer did not start";
        display_.clear();
    }
    ~OwnDisplay() {
        for (QProcess* process : {&tray_, &server_}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                if (!process->waitForFinished(5000)) {
                    process->kill();
                    process->waitForFinished(5000);
                }
            }
        }
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

    // ":N"; empty when the display could not be had.
    const std::string& display() const { return display_; }
    // Why there is no display.
    const std::string& why() const { return why_; }

private:
    QProcess server_;
    QProcess tray_;
    std::string display_;
    std::string why_;
};

} // namespace support
