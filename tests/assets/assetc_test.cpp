// The asset compiler's formats: language sources and .lng files (read back by the program's own
// loader), icon files and looping GIF animations (read back through Qt's image readers).
#include "app/language.h"
#include "gif_writer.h"
#include "ico_writer.h"
#include "language_source.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace bp::assetc {
namespace {

struct SourceCase {
    const char* source;
    int texts;
    const char* error;  // part of the expected error, or "" for none
};

TEST(LanguageSource, AcceptsDefinitionsAndRejectsWhatTheLoaderWouldMisread) {
    const SourceCase cases[] = {
        {"; comment\n\nA~a\nB~b ~ c\n", 2, ""},
        {"A~a\r\nB~b\r\n", 2, ""},
        {"\xEF\xBB\xBF"
         "A~a\n",
         1, ""},
        {"A~a\nA~b\n", 1, "defined twice"},
        {"no tilde here\n", 0, "no \"~\""},
        {"A ~a\n", 0, "without blanks"},
        {"~a\n", 0, "without blanks"},
        {"A~ a\n", 0, "blank"},
        {"A~a \n", 0, "blank"},
    };
    for (const SourceCase& c : cases) {
        const LanguageSource src = ParseLanguageSource(c.source, QStringLiteral("t.txt"));
        EXPECT_EQ(static_cast<int>(src.texts.size()), c.texts) << c.source;
        if (*c.error == '\0') {
            EXPECT_TRUE(src.errors.isEmpty()) << c.source << src.errors.join(' ').toStdString();
        } else {
            ASSERT_EQ(src.errors.size(), 1) << c.source;
            EXPECT_TRUE(src.errors.front().contains(QString::fromUtf8(c.error)))
                << src.errors.front().toStdString();
        }
    }
}

TEST(LanguageFile, IsUtf16CrLfAndLoadsBackThroughTheProgramsLoader) {
    const LanguageSource src = ParseLanguageSource(
        "First~Grüße, 25 °C ± 0,1 Ω\nSecond~a~b\nCalibConfigTemperature_x0_1°C~T [°C]\n",
        QStringLiteral("t.txt"));
    ASSERT_TRUE(src.errors.isEmpty());
    const QByteArray lng = EncodeLanguageFile(src.texts, QStringLiteral("header with ~ inside"));
    // No byte-order mark: the first character is the comment's ";".
    ASSERT_GE(lng.size(), 4);
    EXPECT_EQ(lng.left(2), QByteArray(";\0", 2));
    EXPECT_TRUE(lng.endsWith(QByteArray("\r\0\n\0", 4)));
    EXPECT_EQ(lng.size() % 2, 0);

    LanguageTable table;
    EXPECT_EQ(table.loadBytes(lng), 3);
    EXPECT_EQ(table.lookup(QStringLiteral("First")), QStringLiteral("Grüße, 25 °C ± 0,1 Ω"));
    EXPECT_EQ(table.lookup(QStringLiteral("Second")), QStringLiteral("a~b"));
    EXPECT_EQ(table.lookup(QStringLiteral("CalibConfigTemperature_x0_1°C")),
              QStringLiteral("T [°C]"));

    // An editor that adds a byte-order mark changes nothing: the mark sits on the comment line.
    EXPECT_EQ(table.loadBytes(QByteArray("\xFF\xFE", 2) + lng), 3);
    EXPECT_EQ(table.lookup(QStringLiteral("First")), QStringLiteral("Grüße, 25 °C ± 0,1 Ω"));
}

QImage TestIcon(int size) {
    QImage img(size, size, QImage::Format_ARGB32);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            img.setPixel(x, y, qRgba(x * 5 % 256, y * 7 % 256, 200, (x + y) % 3 == 0 ? 0 : 255));
    }
    img.setPixel(1, 0, qRgba(10, 20, 30, 128));  // half transparent survives
    return img;
}

TEST(IcoWriter, EveryEntryReadsBackWithItsPixelsAndAlpha) {
    const std::vector<QImage> images = {TestIcon(16), TestIcon(48), TestIcon(13)};
    QByteArray bytes = EncodeIco(images);
    ASSERT_FALSE(bytes.isEmpty());
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ico");
    ASSERT_EQ(reader.imageCount(), 3);
    for (const QImage& expected : images) {
        const QImage got = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(got.size(), expected.size());
        for (int y = 0; y < got.height(); ++y) {
            for (int x = 0; x < got.width(); ++x) {
                const QRgb e = expected.pixel(x, y);
                const QRgb g = got.pixel(x, y);
                ASSERT_EQ(qAlpha(g), qAlpha(e)) << x << "," << y;
                if (qAlpha(e) == 255) {
                    ASSERT_EQ(g, e) << x << "," << y;
                }
            }
        }
        reader.jumpToNextImage();
    }
}

TEST(IcoWriter, RefusesWhatAnIconCannotHold) {
    EXPECT_TRUE(EncodeIco({}).isEmpty());
    EXPECT_TRUE(EncodeIco({QImage()}).isEmpty());
    EXPECT_TRUE(EncodeIco({QImage(257, 16, QImage::Format_ARGB32)}).isEmpty());
}

TEST(GifWriter, LoopsForEverWithDelaysAndTransparency) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<GifFrame> frames;
    for (int i = 0; i < 3; ++i) {
        QImage img(8, 8, QImage::Format_ARGB32);
        img.fill(qRgba(0, 0, 0, 0));
        img.setPixel(i, i, qRgb(0, 160, 0));
        frames.push_back({img, 7});
    }
    const QString path = dir.filePath(QStringLiteral("a.gif"));
    ASSERT_EQ(WriteAnimatedGif(path, frames), QString());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("GIF89a"));
    EXPECT_TRUE(bytes.contains("NETSCAPE2.0"));

    QImageReader reader(path);
    EXPECT_EQ(reader.imageCount(), 3);
    EXPECT_EQ(reader.loopCount(), -1);  // Qt's "for ever"
    for (int i = 0; i < 3; ++i) {
        const QImage img = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(reader.nextImageDelay(), 70);
        EXPECT_EQ(img.pixel(i, i), qRgb(0, 160, 0));
        EXPECT_EQ(qAlpha(img.pixel((i + 4) % 8, i)), 0);
    }
}

TEST(GifWriter, ReducesManyColoursToTheMostFrequentAndRefusesBadFrames) {
    QTemporaryDir dir;
    QImage many(32, 32, QImage::Format_ARGB32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x)
            many.setPixel(x, y, y < 16 ? qRgb(200, 30, 30) : qRgb(x * 8, y * 8, 77));
    }
    const QString path = dir.filePath(QStringLiteral("many.gif"));
    ASSERT_EQ(WriteAnimatedGif(path, {{many, 5}}), QString());
    const QImage back = QImage(path).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(back.pixel(3, 3), qRgb(200, 30, 30));  // the dominant colour is kept exactly

    EXPECT_FALSE(WriteAnimatedGif(path, {}).isEmpty());
    EXPECT_FALSE(
        WriteAnimatedGif(path, {{many, 5}, {QImage(8, 8, QImage::Format_ARGB32), 5}}).isEmpty());
}

}  // namespace
}  // namespace bp::assetc
