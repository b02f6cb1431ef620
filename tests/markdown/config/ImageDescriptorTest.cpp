/*
 * Checks how ImageDescriptor turns image bytes into icons. Embedded images, fetched by name from
 * ImageManager, are decoded with createIcon and compared pixel for pixel with what Qt's reader
 * makes of the same bytes when it must guess their format. Hand-built icon files, including some
 * that are cut short or claim images they lack, are written to a temporary folder and loaded
 * through a descriptor made from a name and a path. Each is then judged by the sorted sides of the
 * images its icon gives.
 */
#include "markdown/config/ImageDescriptor.h"
#include "markdown/config/ImageManager.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using markdown::config::ImageDescriptor;
using markdown::config::ImageManager;

// The icon's image of each of its sizes, as 32-bit ARGB.
std::vector<QImage> imagesOf(const QIcon& icon) {
    std::vector<QImage> images;
    // An icon with no images has no sizes and yields an empty vector. Converting to ARGB32 puts
    // both sides of each comparison in one format.
    for (const QSize& size : icon.availableSizes()) {
        images.push_back(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32));
    }
    return images;
}

// What Qt's own reader makes of the bytes when left to guess their format.
std::vector<QImage> guessedImagesOf(QByteArray bytes) {
    // The bytes are taken by value because the buffer needs a writable array. No format is passed,
    // so the reader picks one from the content.
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    std::vector<QImage> images;
    for (;;) {
        const QImage image = reader.read();
        if (image.isNull()) {
            break;
        }
        // Through a pixmap as an icon's images go, which premultiplies alpha.
        images.push_back(QPixmap::fromImage(image).toImage().convertToFormat(QImage::Format_ARGB32));
        // Reading stops at the first null image or when there is no next image, so a two-image
        // icon file gives two entries.
        if (!reader.jumpToNextImage()) {
            break;
        }
    }
    return images;
}

// Every embedded image decodes to the very pixels Qt's guessing reader
// gives, both sizes of the icon file included.
TEST(ImageDescriptorDecoding, EveryEmbeddedImageHasThePixelsQtGuessesFromItsBytes) {
    for (const char* name : {"soft32.ico", "soft16.png", "soft32.png", "about16.png", "exit16.png", "goDown16.png",
                             "news16.png", "apply16.png", "showApp16.png", "home16.png", "ie16.png",
                             "fontXGeneric16.png"}) {
        SCOPED_TRACE(name);
        const ImageDescriptor descriptor = ImageManager::instance().getDescriptor(name);
        const std::vector<QImage> ours = imagesOf(descriptor.createIcon());
        const std::vector<QImage> guessed = guessedImagesOf(descriptor.data());
        ASSERT_FALSE(guessed.empty());
        // Equal counts, and then each guessed image found somewhere in ours, mean the order in
        // which the icon lists its sizes does not matter.
        ASSERT_EQ(ours.size(), guessed.size());
        for (const QImage& image : guessed) {
            const bool found = std::any_of(ours.begin(), ours.end(), [&](const QImage& o) { return o == image; });
            EXPECT_TRUE(found) << image.width() << "x" << image.height();
        }
    }
}

QByteArray pngOf(int side, QRgb colour) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return bytes;
}

// An icon file from its images' data, laid out one after the other.
QByteArray iconFile(const std::vector<QByteArray>& images) {
    // Six header bytes plus one sixteen-byte directory entry per image. The type at offset 2 is
    // set to 1 and the image count at offset 4. The width and height bytes stay zero.
    QByteArray file(6 + 16 * static_cast<qsizetype>(images.size()), '\0');
    qToLittleEndian<quint16>(1, file.data() + 2);
    qToLittleEndian<quint16>(static_cast<quint16>(images.size()), file.data() + 4);
    for (std::size_t i = 0; i < images.size(); ++i) {
        char* entry = file.data() + 6 + 16 * i;
        qToLittleEndian<quint16>(1, entry + 4);
        qToLittleEndian<quint16>(32, entry + 6);
        qToLittleEndian<quint32>(static_cast<quint32>(images[i].size()), entry + 8);
        // The data offset is the file's size before this image is appended. With two images, the
        // first starts at 6 + 32 = 38 and the second right after the first image's bytes.
        qToLittleEndian<quint32>(static_cast<quint32>(file.size()), entry + 12);
        file += images[i];
    }
    return file;
}

QByteArray writtenByQt(int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(qRgba(10, 20, 30, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    writer.write(image);
    return bytes;
}

// Each row builds its bytes only when the test runs. The expected sides must be listed in
// ascending order, because the test sorts what it finds before comparing.
struct IconFileRow {
    const char* name;
    std::function<QByteArray()> bytes;
    std::vector<int> sides; // of the images expected, in any order
};

void PrintTo(const IconFileRow& row, std::ostream* os) {
    *os << row.name;
}

class IconFiles : public ::testing::TestWithParam<IconFileRow> {};

TEST_P(IconFiles, GiveTheImagesTheyHold) {
    const IconFileRow& row = GetParam();
    const QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("made.ico");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(row.bytes());
    file.close();

    std::vector<int> sides;
    for (const QImage& image : imagesOf(ImageDescriptor("made.ico", path).createIcon())) {
        EXPECT_EQ(image.width(), image.height());
        sides.push_back(image.width());
    }
    // Sorting lets the icon give its sizes in any order. An icon with no images leaves the vector
    // empty, which matches the rows that expect nothing.
    std::sort(sides.begin(), sides.end());
    EXPECT_EQ(sides, row.sides);
}

INSTANTIATE_TEST_SUITE_P(
    ImageDescriptorDecoding, IconFiles,
    ::testing::Values(
        IconFileRow{"AnIconOfPngImagesGivesEachOfThem",
                    [] { return iconFile({pngOf(16, qRgba(255, 0, 0, 255)), pngOf(48, qRgba(0, 0, 255, 128))}); },
                    {16, 48}},
        IconFileRow{"AnIconOfBitmapImagesIsReadByTheIconReader", [] { return writtenByQt(24); }, {24}},
        IconFileRow{"AnImageCutShortByTheFilesEndGivesNothing",
                    [] {
                        QByteArray file = iconFile({pngOf(16, qRgba(0, 255, 0, 255))});
                        // Dropping the last 20 bytes cuts into the only image, so the directory
                        // claims more bytes than the file holds.
                        file.chop(20);
                        return file;
                    },
                    {}},
        IconFileRow{"AnIconThatOnlySaysItHoldsImagesGivesNone",
                    [] { return iconFile({}).replace(4, 2, QByteArray("\x05\x00", 2)); }, {}},
        IconFileRow{"AnEmptyFileGivesNoImage", [] { return QByteArray(); }, {}}),
    [](const ::testing::TestParamInfo<IconFileRow>& info) { return std::string(info.param.name); });

} // namespace
