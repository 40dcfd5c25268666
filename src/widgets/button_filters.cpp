#include "widgets/button_filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace bp {

namespace {

using Table = std::array<std::uint8_t, 256>;

std::uint8_t Clamp(long v) {
    return std::uint8_t(std::clamp<long>(v, 0, 255));
}

bool Is32Bit(const QImage& image) {
    return image.depth() == 32 && !image.isNull();
}

// 32-bit rows are never padded, so the pixels form one run.
QRgb* Pixels(QImage& image) {
    return reinterpret_cast<QRgb*>(image.bits());
}

qsizetype PixelCount(const QImage& image) {
    return qsizetype(image.width()) * image.height();
}

// Red, green and blue of every pixel through one table.
void MapChannels(QImage& image, const Table& t) {
    QRgb* p = Pixels(image);
    const qsizetype n = PixelCount(image);
    for (qsizetype i = 0; i < n; ++i) {
        const QRgb v = p[i];
        p[i] = (v & 0xFF000000u) | QRgb(t[(v >> 16) & 0xFF]) << 16 | QRgb(t[(v >> 8) & 0xFF]) << 8 |
               t[v & 0xFF];
    }
}

// The luma of red, green and blue in all three, then through a table; `to` has the size of
// `from` and may be the same picture.
void GreyThrough(const QImage& from, QImage& to, const Table& t) {
    const auto* src = reinterpret_cast<const QRgb*>(from.constBits());
    QRgb* p = Pixels(to);
    const qsizetype n = PixelCount(from);
    for (qsizetype i = 0; i < n; ++i) {
        const QRgb v = src[i];
        // 0.299 R + 0.587 G + 0.114 B, rounded, in integers.
        const std::uint32_t l =
            (299 * ((v >> 16) & 0xFF) + 587 * ((v >> 8) & 0xFF) + 114 * (v & 0xFF) + 500) / 1000;
        const QRgb g = t[l];
        p[i] = (v & 0xFF000000u) | g << 16 | g << 8 | g;
    }
}

Table Identity() {
    Table t;
    for (int v = 0; v < 256; ++v)
        t[std::size_t(v)] = std::uint8_t(v);
    return t;
}

// The tables leave a value unchanged when it is out of its range, as the filters do.
Table BrightnessTable(int b) {
    Table t = Identity();
    if (b >= -255 && b <= 255) {
        for (int v = 0; v < 256; ++v)
            t[std::size_t(v)] = Clamp(v + b);
    }
    return t;
}

Table ContrastTable(int c) {
    Table t = Identity();
    if (c >= -255 && c <= 255) {
        const double f = 259.0 * (c + 255) / (255.0 * (259 - c));
        for (int v = 0; v < 256; ++v)
            t[std::size_t(v)] = Clamp(std::lround(f * (v - 128) + 128));
    }
    return t;
}

}  // namespace

void ApplyBrightness(QImage& image, int b) {
    if (Is32Bit(image) && b != 0 && b >= -255 && b <= 255)
        MapChannels(image, BrightnessTable(b));
}

void ApplyShift(QImage& image, int dx, int dy) {
    if (!Is32Bit(image))
        return;
    const int w = image.width();
    const int h = image.height();
    const int sx = ((dx % w) + w) % w;
    const int sy = ((dy % h) + h) % h;
    QRgb* p = Pixels(image);
    // In place: the last sy rows come round to the top, then in every row the last sx pixels
    // come round to the left.
    if (sy != 0)
        std::rotate(p, p + qsizetype(h - sy) * w, p + qsizetype(h) * w);
    if (sx != 0) {
        for (int y = 0; y < h; ++y) {
            QRgb* row = p + qsizetype(y) * w;
            std::rotate(row, row + (w - sx), row + w);
        }
    }
}

void ApplyGrey(QImage& image) {
    if (Is32Bit(image))
        GreyThrough(image, image, Identity());
}

void ApplyContrast(QImage& image, int c) {
    if (Is32Bit(image) && c >= -255 && c <= 255)
        MapChannels(image, ContrastTable(c));
}

QImage ApplyStateFilters(QImage picture, const ButtonRecord& r, int state) {
    // Works on the picture it is given: a caller that hands over its only reference (a freshly
    // composed picture) pays for no copy at all.
    if (!Is32Bit(picture))
        return picture;
    switch (state) {
        case kButtonHover:
            ApplyBrightness(picture, r.hoverBrightness);
            ApplyShift(picture, r.hoverShiftX, r.hoverShiftY);
            break;
        case kButtonPressed:
            ApplyShift(picture, r.pressedShiftX, r.pressedShiftY);
            break;
        case kButtonDisabled: {
            // Grey, contrast and brightness fold into one table: after the grey step all three
            // channels hold the same value.
            const Table contrast = ContrastTable(r.disabledContrast);
            const Table brightness = BrightnessTable(r.disabledBrightness);
            Table both;
            for (std::size_t v = 0; v < 256; ++v)
                both[v] = brightness[contrast[v]];
            GreyThrough(picture, picture, both);
            break;
        }
        default:
            break;
    }
    return picture;
}

}  // namespace bp
