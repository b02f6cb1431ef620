/*
 * Tests the ImageManager singleton, which serves embedded images by name. Each PNG is checked
 * first from its header bytes, then by decoding it, then through the stored icon, and the icon
 * file must hold both a 16- and a 32-pixel image. Other tests pin down caching. get returns one
 * stored icon per name, and that icon survives registerImages being run again. Each descriptor's
 * createIcon builds a fresh icon, and unregistered names give null results.
 */
#include "markdown/config/ImageManager.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <gtest/gtest.h>
#include <string>

namespace {

using markdown::config::ImageManager;

struct ImageRow {
    const char* name;
    int width;
    bool alpha;
};

void PrintTo(const ImageRow& row, std::ostream* os) {
    *os << row.name;
}

class EmbeddedPng : public ::testing::TestWithParam<ImageRow> {};

// Checked from the bytes themselves: 8-bit samples, colour type 6 (RGBA) or
// 2 (RGB without alpha), and the decoded image agrees.
TEST_P(EmbeddedPng, HasItsSizeAndColourFormat) {
    const ImageRow& row = GetParam();
    const QByteArray data = ImageManager::instance().getDescriptor(row.name).data();
    // The signature (8 bytes) and the whole IHDR chunk (4 length, 4 type, 13 data, 4 CRC) take 33
    // bytes. The check requires more than that before any offset up to 25 is read.
    ASSERT_GT(data.size(), 33);
    ASSERT_TRUE(data.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(data.mid(12, 4), QByteArray("IHDR"));
    // The signature, chunk length and chunk type fill bytes 0 to 15, and width and height fill 16
    // to 23. That puts bit depth at 24 and colour type at 25.
    EXPECT_EQ(static_cast<unsigned char>(data[24]), 8) << "bit depth";
    EXPECT_EQ(static_cast<unsigned char>(data[25]), row.alpha ? 6 : 2) << "colour type";

    QImage image;
    ASSERT_TRUE(image.loadFromData(data, "PNG"));
    EXPECT_EQ(image.size(), QSize(row.width, row.width));
    EXPECT_EQ(image.hasAlphaChannel(), row.alpha);

    const QIcon& icon = ImageManager::instance().get(row.name);
    ASSERT_FALSE(icon.isNull());
    // Asking for the image's own size means the pixmap's size and alpha can be compared directly
    // with the decoded image.
    const QPixmap pixmap = icon.pixmap(QSize(row.width, row.width));
    EXPECT_EQ(pixmap.size(), QSize(row.width, row.width));
    EXPECT_EQ(pixmap.hasAlphaChannel(), row.alpha);
}

INSTANTIATE_TEST_SUITE_P(
    EveryPng, EmbeddedPng,
    ::testing::Values(ImageRow{"soft16.png", 16, true}, ImageRow{"soft32.png", 32, true},
                      ImageRow{"about16.png", 16, true}, ImageRow{"exit16.png", 16, true},
                      ImageRow{"goDown16.png", 16, true}, ImageRow{"news16.png", 16, true},
                      ImageRow{"apply16.png", 16, true}, ImageRow{"showApp16.png", 16, true},
                      ImageRow{"home16.png", 16, true}, ImageRow{"ie16.png", 16, false},
                      ImageRow{"fontXGeneric16.png", 16, true}),
    [](const auto& info) {
        std::string name = info.param.name;
        // Test names may not contain a dot, so soft16.png becomes soft16.
        return name.substr(0, name.find('.'));
    });

TEST(ImageManager, IconFileHoldsBothSizes) {
    QByteArray data = ImageManager::instance().getDescriptor("soft32.ico").data();
    QBuffer buffer(&data);
    // The format is given rather than guessed, and the file must hold the 16-pixel image first and
    // the 32-pixel image second.
    QImageReader reader(&buffer, "ico");
    ASSERT_EQ(reader.imageCount(), 2);
    EXPECT_EQ(reader.read().size(), QSize(16, 16));
    ASSERT_TRUE(reader.jumpToNextImage());
    EXPECT_EQ(reader.read().size(), QSize(32, 32));

    const QList<QSize> sizes = ImageManager::instance().get("soft32.ico").availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
}

TEST(ImageManager, EveryRequestYieldsTheSameImage) {
    ImageManager& images = ImageManager::instance();
    const QIcon& first = images.get("home16.png");
    const QIcon& second = images.get("home16.png");
    // The same address means get hands back a reference to one stored icon, not a new object.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(&ImageManager::instance(), &images);
}

TEST(ImageManager, RegisteringAgainKeepsTheDecodedImages) {
    ImageManager& images = ImageManager::instance();
    const qint64 key = images.get("about16.png").cacheKey();
    // A rebuilt icon would carry a new cache key, so an unchanged key shows the decoded icon was
    // kept.
    images.registerImages();
    EXPECT_EQ(images.get("about16.png").cacheKey(), key);
}

TEST(ImageManager, DescriptorMakesANewIconEachTime) {
    const auto descriptor = ImageManager::instance().getDescriptor("news16.png");
    ASSERT_FALSE(descriptor.isNull());
    EXPECT_EQ(descriptor.name(), "news16.png");
    const QIcon a = descriptor.createIcon();
    const QIcon b = descriptor.createIcon();
    EXPECT_FALSE(a.isNull());
    // Different cache keys show that the two calls built two separate icons.
    EXPECT_NE(a.cacheKey(), b.cacheKey());
}

// Names are case-sensitive keys; anything unregistered gives nothing.
TEST(ImageManager, UnknownNamesYieldNothing) {
    ImageManager& images = ImageManager::instance();
    // Home16.png differs only in case and home16 lacks the extension, so neither matches a
    // registered key.
    for (const char* name : {"", "Home16.png", "home16", "missing.png"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(images.get(name).isNull());
        EXPECT_TRUE(images.getDescriptor(name).isNull());
        EXPECT_TRUE(images.getDescriptor(name).data().isEmpty());
        EXPECT_TRUE(images.getDescriptor(name).createIcon().isNull());
    }
}

} // namespace
