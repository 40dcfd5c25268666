/*
 * Writes an animated GIF through giflib's callback interface into a QSaveFile, so the file appears
 * at the target path only after a successful commit. WriteAnimatedGif copies the frames, converts
 * each to ARGB32, and builds one shared palette with BuildPalette. It then writes the screen
 * descriptor and a looping application extension, followed by a graphics control extension and the
 * rows for each frame. Index 0 is reserved for the transparent colour, so palette position i is
 * GIF index i + 1 everywhere, including in the result of Nearest.
 */
#include "gif_writer.h"

#include <QFile>
#include <QSaveFile>

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>

namespace bp::assetc {
namespace {

constexpr int kTransparentIndex = 0;

// giflib's output callback. UserData carries the QSaveFile passed to EGifOpen, and the function
// returns the byte count that QIODevice::write reports, or -1 when the device fails.
int OnWrite(GifFileType* gif, const GifByteType* data, int length) {
    auto* out = static_cast<QSaveFile*>(gif->UserData);
    return static_cast<int>(out->write(reinterpret_cast<const char*>(data), length));
}

// Deleter for the unique_ptr. It closes the giflib handle on every early return and drops the
// close error, because an error text has already been chosen by then.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        EGifCloseFile(gif, &error);
    }
};

// Palette entries 1..255 for the opaque colours of all frames.
std::vector<QRgb> BuildPalette(const std::vector<GifFrame>& frames) {
    // Counts each opaque pixel (alpha 128 or more) with alpha forced to 255, so colours that
    // differ only in alpha share one entry.
    std::map<QRgb, long> counts;
    for (const GifFrame& f : frames) {
        for (int y = 0; y < f.image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(f.image.constScanLine(y));
            for (int x = 0; x < f.image.width(); ++x) {
                if (qAlpha(row[x]) >= 128)
                    ++counts[row[x] | 0xFF000000u];
            }
        }
    }
    std::vector<std::pair<QRgb, long>> byCount(counts.begin(), counts.end());
    // Sorts most frequent first. The map is ordered by colour value and stable_sort keeps that
    // order among equal counts, so the palette comes out the same on every run.
    std::stable_sort(byCount.begin(), byCount.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    // The limit is 255 because index 0 is the transparent colour. For example, 300 colours keep
    // the 255 most frequent, and the other 45 are mapped later by Nearest.
    if (byCount.size() > 255)
        byCount.resize(255);
    std::vector<QRgb> palette;
    palette.reserve(byCount.size());
    for (const auto& [colour, count] : byCount)
        palette.push_back(colour);
    return palette;
}

// Picks the palette colour with the smallest squared distance, weighted 3, 4 and 2 for red, green
// and blue. The strict < keeps the earlier, more frequent colour on ties. For example, c =
// (250,0,0) against palette[0] = (255,0,0) gives d = 3·25 = 75.
int Nearest(const std::vector<QRgb>& palette, QRgb c) {
    int best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < palette.size(); ++i) {
        const long dr = qRed(palette[i]) - qRed(c);
        const long dg = qGreen(palette[i]) - qGreen(c);
        const long db = qBlue(palette[i]) - qBlue(c);
        const long d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    // Shifted by one past transparent index 0, to match the colour table built in
    // WriteAnimatedGif.
    return best + 1;
}

}  // namespace

QString WriteAnimatedGif(const QString& path, const std::vector<GifFrame>& sourceFrames,
                         int loopCount) {
    if (sourceFrames.empty())
        return QStringLiteral("no frames");
    // A local copy, because each frame is converted in place below.
    std::vector<GifFrame> frames = sourceFrames;
    const QSize size = frames.front().image.size();
    for (GifFrame& f : frames) {
        // GIF stores width and height in 16 bits, hence the 0xFFFF limit; every frame must match
        // the size of the first.
        if (f.image.size() != size || size.isEmpty() || size.width() > 0xFFFF ||
            size.height() > 0xFFFF)
            return QStringLiteral("frames differ in size or are empty");
        // ARGB32 lets each scan line be read as an array of QRgb, both in BuildPalette and in the
        // row loop below.
        f.image = f.image.convertToFormat(QImage::Format_ARGB32);
    }
    const std::vector<QRgb> palette = BuildPalette(frames);

    // QSaveFile writes to a temporary file. An early return without commit discards it and leaves
    // any existing file at path untouched.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write ") + path;
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, OnWrite, &error));
    if (!gif)
        return QStringLiteral("giflib cannot start: ") + GifErrorString(error);
    // Requests GIF89a, which the graphics control and application extensions below need.
    EGifSetGifVersion(gif.get(), true);

    // Zero-filled, so the table always has 256 entries. Slots past the palette stay black, and no
    // pixel ever uses them.
    std::array<GifColorType, 256> colours{};
    colours[kTransparentIndex] = {0, 0, 0};
    for (std::size_t i = 0; i < palette.size(); ++i) {
        colours[i + 1] = {static_cast<GifByteType>(qRed(palette[i])),
                          static_cast<GifByteType>(qGreen(palette[i])),
                          static_cast<GifByteType>(qBlue(palette[i]))};
    }
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    if (!map)
        return QStringLiteral("giflib cannot make a palette");
    // Colour resolution is 8 bits, and the background colour is the transparent index.
    const int screenOk =
        EGifPutScreenDesc(gif.get(), size.width(), size.height(), 8, kTransparentIndex, map);
    GifFreeMapObject(map);
    if (screenOk == GIF_ERROR)
        return QStringLiteral("giflib: ") + GifErrorString(gif->Error);

    // NETSCAPE2.0: sub-block 1 holds the loop count (0 = for ever).
    const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // The loop count follows sub-block id 1 as a little-endian 16-bit value. For example, 300
    // gives the bytes 1, 0x2C, 0x01; larger values keep only their low 16 bits.
    const GifByteType loop[] = {1, static_cast<GifByteType>(loopCount & 0xFF),
                                static_cast<GifByteType>((loopCount >> 8) & 0xFF)};
    if (EGifPutExtensionLeader(gif.get(), APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.get(), sizeof app, app) == GIF_ERROR ||
        EGifPutExtensionBlock(gif.get(), sizeof loop, loop) == GIF_ERROR ||
        EGifPutExtensionTrailer(gif.get()) == GIF_ERROR)
        return QStringLiteral("giflib: ") + GifErrorString(gif->Error);

    // Cache from opaque colour to GIF index, seeded with the exact palette colours. Other colours
    // are added when first seen, so Nearest runs once per distinct colour.
    std::map<QRgb, int> indexOf;
    for (std::size_t i = 0; i < palette.size(); ++i)
        indexOf[palette[i]] = static_cast<int>(i) + 1;
    // One row of indices, reused for every row of every frame.
    std::vector<GifPixelType> line(static_cast<std::size_t>(size.width()));
    for (const GifFrame& f : frames) {
        GraphicsControlBlock gcb{};
        gcb.DisposalMode = DISPOSE_BACKGROUND;  // each frame is whole: clear before the next
        gcb.UserInputFlag = false;
        // Delays of 0 or below are raised to one hundredth of a second.
        gcb.DelayTime = std::max(1, f.delayCs);
        gcb.TransparentColor = kTransparentIndex;
        GifByteType ext[4];
        const size_t extLength = EGifGCBToExtension(&gcb, ext);
        if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, static_cast<int>(extLength), ext) ==
                GIF_ERROR ||
            EGifPutImageDesc(gif.get(), 0, 0, size.width(), size.height(), false, nullptr) ==
                GIF_ERROR)
            return QStringLiteral("giflib: ") + GifErrorString(gif->Error);
        for (int y = 0; y < size.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(f.image.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                if (qAlpha(row[x]) < 128) {
                    line[static_cast<std::size_t>(x)] = kTransparentIndex;
                    continue;
                }
                const QRgb c = row[x] | 0xFF000000u;
                auto it = indexOf.find(c);
                if (it == indexOf.end())
                    it = indexOf.emplace(c, Nearest(palette, c)).first;
                line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(it->second);
            }
            if (EGifPutLine(gif.get(), line.data(), size.width()) == GIF_ERROR)
                return QStringLiteral("giflib: ") + GifErrorString(gif->Error);
        }
    }
    // Closed by hand rather than by the deleter, so that a failure while writing the end of the
    // file is reported. The handle is released first so it is not closed twice.
    GifFileType* raw = gif.release();
    if (EGifCloseFile(raw, &error) == GIF_ERROR)
        return QStringLiteral("giflib: ") + GifErrorString(error);
    // The file appears at path only at this point.
    if (!out.commit())
        return QStringLiteral("cannot write ") + path;
    return {};
}

}  // namespace bp::assetc
