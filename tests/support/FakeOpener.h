// A stand-in for xdg-open, so that tests never start a real browser or
// document viewer. It is put first on PATH for the whole test program and
// records the arguments of every call, one file per call.
//
// Install it before the first opening of the process and keep it installed:
// an opener looked up once and cached elsewhere would otherwise be the real
// one.
#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <cstdlib>
#include <string>
#include <vector>

namespace support {

class FakeOpener {
public:
    using Call = std::vector<std::string>; // the arguments of one call

    // The one fake of the process, installed on first use.
    static FakeOpener& instance() {
        static FakeOpener opener;
        return opener;
    }

    // Forgets every recorded call.
    void clear() {
        QDir calls(callsDir());
        for (const QString& name : calls.entryList(QDir::Files)) {
            calls.remove(name);
        }
    }

    // The recorded calls once there are at least `count` of them, or what
    // there is after the timeout; in the order they were recorded.
    std::vector<Call> waitForCalls(std::size_t count, int timeoutMs = 20000) const {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            std::vector<Call> calls = recorded();
            if (calls.size() >= count || clock.elapsed() > timeoutMs) {
                return calls;
            }
            QThread::msleep(20);
        }
    }

private:
    FakeOpener() {
        const QString bin = dir_.path() + "/bin";
        QDir().mkpath(bin);
        QDir().mkpath(callsDir());
        const QString script = bin + "/xdg-open";
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        // Written under a temporary name and renamed, so a reader never sees
        // half a record; NUL ends each argument.
        file.write("#!/bin/sh\n"
                   "calls='" +
                   callsDir().toUtf8() +
                   "'\n"
                   "record=\"$calls/$(date +%s%N)-$$\"\n"
                   "printf '%s\\0' \"$@\" > \"$record.part\" && mv \"$record.part\" \"$record.call\"\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const char* path = std::getenv("PATH");
        const std::string newPath = bin.toStdString() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
        setenv("PATH", newPath.c_str(), 1);
    }

    QString callsDir() const { return dir_.path() + "/calls"; }

    std::vector<Call> recorded() const {
        std::vector<Call> calls;
        const QDir dir(callsDir());
        for (const QString& name : dir.entryList({"*.call"}, QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly)) {
                continue;
            }
            Call call;
            const QByteArray data = file.readAll();
            qsizetype start = 0;
            for (qsizetype end = data.indexOf('\0'); end >= 0; end = data.indexOf('\0', start)) {
                call.emplace_back(data.constData() + start, static_cast<std::size_t>(end - start));
                start = end + 1;
            }
            calls.push_back(std::move(call));
        }
        return calls;
    }

    QTemporaryDir dir_;
};

} // namespace support
