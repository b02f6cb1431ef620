#include "markdown/config/ImageDescriptor.h"

#include <QResource>
#include <utility>

namespace markdown::config {

ImageDescriptor::ImageDescriptor(std::string name, QString resourcePath)
    : name_(std::move(name)), resourcePath_(std::move(resourcePath)) {}

QByteArray ImageDescriptor::data() const {
    if (isNull()) {
        return {};
    }
    return QResource(resourcePath_).uncompressedData();
}

QIcon ImageDescriptor::createIcon() const {
    if (isNull()) {
        return {};
    }
    // QIcon reads every image of the file, both sizes of an .ico included.
    return QIcon(resourcePath_);
}

} // namespace markdown::config
