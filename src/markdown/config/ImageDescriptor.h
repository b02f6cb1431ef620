// How to make one embedded image: its name and where its bytes are. Making
// the icon decodes the bytes anew each time; ImageManager::get() keeps one.
#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <string>

namespace markdown::config {

class ImageDescriptor {
public:
    // The null descriptor: no name, no data, a null icon.
    ImageDescriptor() = default;
    ImageDescriptor(std::string name, QString resourcePath);

    bool isNull() const noexcept { return name_.empty(); }
    const std::string& name() const noexcept { return name_; }
    // The Qt resource path of the embedded file (":/images/<name>").
    const QString& resourcePath() const noexcept { return resourcePath_; }
    // The file's bytes as embedded; empty for the null descriptor.
    QByteArray data() const;
    // A new icon decoded from the bytes; every image of an icon file.
    QIcon createIcon() const;

private:
    std::string name_;
    QString resourcePath_;
};

} // namespace markdown::config
