/*
 * Image filters for the button states: hover brightens and shifts, pressed shifts, and disabled
 * turns grey, then changes contrast, then brightness. Each filter works in place on 32-bit images
 * and leaves any other image, and most out-of-range parameters, unchanged. ApplyStateFilters
 * applies them to a copy of the composed image.
 */
#include "ui/button_filters.h"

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

// Maps red, green and blue of every pixel through one table.
void MapChannels(QImage& image, const Table& t) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            row[x] = qRgba(t[qRed(p)], t[qGreen(p)], t[qBlue(p)], qAlpha(p));
        }
    }
}

bool Is32Bit(const QImage& image) {
    return image.depth() == 32 && !image.isNull();
}

}  // namespace

// For example b = 40 maps 230 to 255 (clamped) and 100 to 140; b = 0 returns early because it
// would change nothing.
void ApplyBrightness(QImage& image, int b) {
    if (!Is32Bit(image) || b < -255 || b > 255 || b == 0)
        return;
    Table t;
    for (int v = 0; v < 256; ++v)
        t[std::size_t(v)] = Clamp(v + b);
    MapChannels(image, t);
}

void ApplyShift(QImage& image, int dx, int dy) {
    if (!Is32Bit(image))
        return;
    const int w = image.width();
    const int h = image.height();
    // Shifts are taken modulo the size, so negatives wrap: dx = -3 with w = 32 gives sx = 29, a
    // move three pixels to the left.
    const int sx = ((dx % w) + w) % w;
    const int sy = ((dy % h) + h) % h;
    if (sx == 0 && sy == 0)
        return;
    // A snapshot, because rows of `image` are overwritten while other rows are still being read.
    const QImage source = image.copy();
    for (int y = 0; y < h; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(image.scanLine((y + sy) % h));
        // Source pixels 0..w-sx-1 land at sx..w-1, the rest wrap round to 0..sx-1.
        std::memcpy(to + sx, from, std::size_t(w - sx) * sizeof(QRgb));
        std::memcpy(to, from + (w - sx), std::size_t(sx) * sizeof(QRgb));
    }
}

void ApplyGrey(QImage& image) {
    if (!Is32Bit(image))
        return;
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = row[x];
            // Weighted luma; pure red (255, 0, 0) gives 76.245, rounded to 76. Alpha is kept.
            const auto l =
                Clamp(std::lround(0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p)));
            row[x] = qRgba(l, l, l, qAlpha(p));
        }
    }
}

void ApplyContrast(QImage& image, int c) {
    if (!Is32Bit(image) || c < -255 || c > 255)
        return;
    // c = 0 gives f = 1 (no change) and c = 255 gives about 129.5; the range check keeps 259 - c
    // positive. For example c = 128 gives f ≈ 2.97, mapping 150 to about 193 around the midpoint
    // 128.
    const double f = 259.0 * (c + 255) / (255.0 * (259 - c));
    Table t;
    for (int v = 0; v < 256; ++v)
        t[std::size_t(v)] = Clamp(std::lround(f * (v - 128) + 128));
    MapChannels(image, t);
}

QImage ApplyStateFilters(const QImage& composed, const ButtonRecord& r, int state) {
    QImage out = composed.copy();
    // Any other state returns the unchanged copy.
    switch (state) {
        case kButtonHover:
            ApplyBrightness(out, r.hoverBrightness);
            ApplyShift(out, r.hoverShiftX, r.hoverShiftY);
            break;
        case kButtonPressed:
            ApplyShift(out, r.pressedShiftX, r.pressedShiftY);
            break;
        case kButtonDisabled:
            ApplyGrey(out);
            ApplyContrast(out, r.disabledContrast);
            ApplyBrightness(out, r.disabledBrightness);
            break;
        default:
            break;
    }
    return out;
}

}  // namespace bp
