#include "narv/sys/Shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QUrl>

namespace narv::sys {

namespace {

// Qt's desktop services do the same on a generic Unix desktop, but the
// offscreen and minimal platforms do not open anything through them. The
// opener is started directly, never through a shell, so its one argument
// reaches it whole whatever it holds.
std::intptr_t launchOpener(const QString& argument) {
    // Looked up at every call: the opener found first on PATH wins.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        return openFailed;
    }
    return QProcess::startDetached(opener, {argument}) ? openStarted : openFailed;
}

} // namespace

std::intptr_t shellOpen(const std::string& file) {
    const QFileInfo info(QString::fromStdString(file));
    if (file.empty() || !info.exists()) {
        return openFailed;
    }
    // A file URL: a name that begins with "-" cannot become a switch.
    return launchOpener(QString::fromLatin1(QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded()));
}

std::intptr_t openInBrowser(const std::string& address) {
    // xdg-open takes any argument that begins with "-" for a switch and has
    // no way to end its switches, and it needs an argument.
    if (address.empty() || address.front() == '-') {
        return openFailed;
    }
    return launchOpener(QString::fromStdString(address));
}

} // namespace narv::sys
