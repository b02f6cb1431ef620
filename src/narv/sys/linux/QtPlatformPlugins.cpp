/*
 * Gathers the names that the installed platform plugins answer to, by reading the metadata of
 * every file in the searched folders and keeping the keys of those that declare the
 * platform-integration interface. A folder reached twice is searched once, but a name found in two
 * folders is listed twice.
 */
#include "narv/sys/linux/QtPlatformPlugins.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QStringList>

namespace narv::sys::linux {

namespace {

// What Qt's platform plugins implement (QPlatformIntegrationFactoryInterface).
const QString platformInterface =
    QStringLiteral("org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3");

} // namespace

std::vector<std::string> qtPlatformPlugins() {
    QStringList folders;
    if (const QString named = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !named.isEmpty()) {
        folders << named;
    }
    // Before the application object exists, Qt's paths lack the program's
    // folder, which it adds then.
    QStringList paths = QCoreApplication::libraryPaths();
    // canonicalPath follows the link to the running program's file, so this adds the folder the
    // program lives in.
    paths << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    for (const QString& path : paths) {
        folders << path + QStringLiteral("/platforms");
    }
    folders.removeDuplicates();
    std::vector<std::string> names;
    for (const QString& folder : folders) {
        for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files)) {
            // Only the metadata is read, without loading the library; a file with no plugin
            // metadata fails the IID test below and is skipped.
            const QJsonObject data = QPluginLoader(file.absoluteFilePath()).metaData();
            if (data.value(QStringLiteral("IID")).toString() != platformInterface) {
                continue;
            }
            const QJsonArray keys =
                data.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("Keys")).toArray();
            for (const auto& key : keys) {
                // Lowered, so "XCB" is listed as "xcb".
                names.push_back(key.toString().toLower().toStdString());
            }
        }
    }
    return names;
}

} // namespace narv::sys::linux
