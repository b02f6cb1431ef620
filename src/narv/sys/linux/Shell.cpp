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
// URL goes fully encoded, so blanks and quotes cannot split it and it always
// starts with its scheme, never with "-".
std::intptr_t launchOpener(const QUrl& url) {
    if (!url.isValid() || url.scheme().isEmpty()) {
        return openFailed;
    }
    // Looked up at every call: the opener found first on PATH wins.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        return openFailed;
    }
    const QString argument = QString::fromLatin1(url.toEncoded());
    return QProcess::startDetached(opener, {argument}) ? openStarted : openFailed;
}

} // namespace

std::intptr_t shellOpen(const std::string& file) {
    const QFileInfo info(QString::fromStdString(file));
    if (file.empty() || !info.exists()) {
        return openFailed;
    }
    return launchOpener(QUrl::fromLocalFile(info.absoluteFilePath()));
}

std::intptr_t openInBrowser(const std::string& address) {
    return launchOpener(QUrl::fromUserInput(QString::fromStdString(address)));
}

} // namespace narv::sys
