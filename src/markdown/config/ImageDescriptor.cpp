#include "markdown/config/ImageDescriptor.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QResource>
#include <utility>
#include <vector>

namespace markdown::config {

ImageDescriptor::ImageDescriptor(std::string name, QString resourcePath)
    : name_(std::move(name)), resourcePath_(std::move(resourcePath)) {}

QByteArray ImageDescriptor::data() const {
    if (isNull()) {
        return {};
    }
    return QResource(resourcePath_).uncompressedData();
}

namespace {

// Asked to guess a format, Qt loads every image plugin installed and asks
// each whether it reads the bytes; that costs the program's first frame
// milliseconds. So the format is always named and nothing is guessed.
std::vector<QImage> imagesReadAs(const QByteArray& bytes, const QByteArray& format) {
    QByteArray data = bytes; // shared, not copied: QBuffer wants it writable
    QBuffer buffer(&data);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    std::vector<QImage> images;
    for (;;) {
        QImage image = reader.read();
        if (image.isNull()) {
            break;
        }
        images.push_back(std::move(image));
        if (!reader.jumpToNextImage()) {
            break;
        }
    }
    return images;
}

quint32 littleEndian(const QByteArray& bytes, qsizetype at, int size) {
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<uchar>(bytes[at + i]);
    }
    return value;
}

// The images of an icon file whose every image is PNG data, each read by
// the PNG reader alone: the icon reader hands such data back to Qt to
// guess its format. Empty when any image is of another kind or the file's
// directory does not fit it; the icon reader reads those.
std::vector<QImage> pngImagesOfIcon(const QByteArray& bytes) {
    static constexpr char pngSignature[] = "\x89PNG\r\n\x1a\n";
    constexpr qsizetype header = 6;
    constexpr qsizetype entry = 16;
    if (bytes.size() < header || littleEndian(bytes, 0, 2) != 0 || littleEndian(bytes, 2, 2) != 1) {
        return {};
    }
    const qsizetype count = littleEndian(bytes, 4, 2);
    if (count == 0 || bytes.size() < header + entry * count) {
        return {};
    }
    std::vector<QImage> images;
    for (qsizetype index = 0; index < count; ++index) {
        const qsizetype at = header + entry * index;
        const qsizetype size = littleEndian(bytes, at + 8, 4);
        const qsizetype offset = littleEndian(bytes, at + 12, 4);
        if (offset > bytes.size() || size > bytes.size() - offset) {
            return {};
        }
        const QByteArray data = bytes.mid(offset, size);
        if (!data.startsWith(QByteArrayView(pngSignature, sizeof pngSignature - 1))) {
            return {};
        }
        std::vector<QImage> read = imagesReadAs(data, "png");
        if (read.size() != 1) {
            return {};
        }
        images.push_back(std::move(read.front()));
    }
    return images;
}

} // namespace

QIcon ImageDescriptor::createIcon() const {
    if (isNull()) {
        return {};
    }
    QFile file(resourcePath_);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    const QByteArray format = QFileInfo(resourcePath_).suffix().toLower().toLatin1();
    // Every image of the file, both sizes of an .ico included.
    std::vector<QImage> images;
    if (format == "ico") {
        images = pngImagesOfIcon(bytes);
    }
    if (images.empty()) {
        images = imagesReadAs(bytes, format);
    }
    QIcon icon;
    for (const QImage& image : images) {
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace markdown::config
