/*
 * Decodes picture bytes into premultiplied ARGB32 QImages. Data that begins with the PNG signature
 * goes through libpng's simplified png_image API; anything else goes through QImageReader.
 * LoadPicture reads a whole file and passes it to DecodePicture. Both decoding paths refuse
 * pictures wider or taller than kMaxPictureSide and return a null image on failure.
 */
#include "widgets/picture_loader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <png.h>

#include <cstring>

namespace bp {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool HasPngSignature(const QByteArray& bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.constData(), kPngSignature, 8) == 0;
}

}  // namespace

QImage DecodePng(const QByteArray& bytes) {
    if (!HasPngSignature(bytes))
        return {};
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), std::size_t(bytes.size())))
        return {};
    // The header is read before any pixel memory is allocated, so zero or oversized dimensions are
    // refused cheaply. png_image_free releases what begin_read allocated on each of the early
    // returns below.
    if (png.width == 0 || png.height == 0 || png.width > kMaxPictureSide ||
        png.height > kMaxPictureSide) {
        png_image_free(&png);
        return {};
    }
    // QImage::Format_ARGB32 keeps each pixel as one native 32-bit word 0xAARRGGBB.
    png.format = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    QImage image(int(png.width), int(png.height), QImage::Format_ARGB32);
    if (image.isNull()) {
        png_image_free(&png);
        return {};
    }
    if (!png_image_finish_read(&png, nullptr, image.bits(), image.bytesPerLine(), nullptr)) {
        png_image_free(&png);
        return {};
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage DecodePicture(const QByteArray& bytes) {
    if (HasPngSignature(bytes))
        return DecodePng(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The reader reports the size from the header where the format allows, so oversized pictures
    // are refused before read() allocates. An invalid size means the size is unknown, and the
    // dimensions are checked again after decoding.
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide))
        return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
        return {};
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage LoadPicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return DecodePicture(file.readAll());
}

}  // namespace bp
