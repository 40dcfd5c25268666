/*
 * Builds an .ico file in memory: a 6-byte header, one 16-byte directory entry per image, then each
 * image's DIB in the same order. EncodeIco checks every image, then encodes all of them with
 * EncodeDib so their sizes are known. Each entry's offset is the running total of the sizes before
 * it. All numbers are written little-endian through Put16 and Put32.
 */
#include "ico_writer.h"

#include <QtEndian>

#include <cstdint>

namespace bp::assetc {
namespace {

void Put16(QByteArray& out, std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void Put32(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// The DIB of one entry: header with doubled height (colour rows plus mask rows), BGRA rows
// bottom-up, then the AND mask rows (1 = transparent) padded to 32 bits.
QByteArray EncodeDib(const QImage& source) {
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width();
    const int h = img.height();
    // Each mask row is padded to whole 32-bit words: w = 20 gives 4 bytes and w = 33 gives 8.
    const int maskStride = ((w + 31) / 32) * 4;
    QByteArray dib;
    // A 40-byte info header: size, width, doubled height, one plane, 32 bits, no compression and
    // image size, followed by four zero fields.
    Put32(dib, 40);
    Put32(dib, static_cast<std::uint32_t>(w));
    Put32(dib, static_cast<std::uint32_t>(2 * h));
    Put16(dib, 1);
    Put16(dib, 32);
    Put32(dib, 0);
    Put32(dib, static_cast<std::uint32_t>(w * h * 4 + maskStride * h));
    for (int i = 0; i < 4; ++i)
        Put32(dib, 0);
    // Rows go bottom-up, last scan line first, as bitmaps expect.
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            Put32(dib, row[x]);  // ARGB32 in a little-endian word is B, G, R, A in bytes
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray mask(maskStride, '\0');
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Only fully transparent pixels are masked. For example, x = 9 sets bit 0x40 of byte
            // 1.
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
        }
        dib.append(mask);
    }
    return dib;
}

}  // namespace

QByteArray EncodeIco(const std::vector<QImage>& images) {
    // The image count is a 16-bit field, hence the 0xFFFF limit.
    if (images.empty() || images.size() > 0xFFFF)
        return {};
    for (const QImage& img : images) {
        if (img.isNull() || img.width() > 256 || img.height() > 256)
            return {};
    }
    std::vector<QByteArray> dibs;
    dibs.reserve(images.size());
    for (const QImage& img : images)
        dibs.push_back(EncodeDib(img));

    QByteArray out;
    Put16(out, 0);
    Put16(out, 1);
    Put16(out, static_cast<std::uint16_t>(images.size()));
    // The first image's data follows the header and all entries; for example, two images start at
    // 6 + 32 = 38.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const int w = images[i].width();
        const int h = images[i].height();
        // One byte holds 0..255, so a size of 256 is written as 0.
        out.append(static_cast<char>(w == 256 ? 0 : w));
        out.append(static_cast<char>(h == 256 ? 0 : h));
        out.append('\0');  // no palette
        out.append('\0');
        Put16(out, 1);
        Put16(out, 32);
        Put32(out, static_cast<std::uint32_t>(dibs[i].size()));
        Put32(out, offset);
        offset += static_cast<std::uint32_t>(dibs[i].size());
    }
    for (const QByteArray& dib : dibs)
        out.append(dib);
    return out;
}

}  // namespace bp::assetc
