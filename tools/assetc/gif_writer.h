// Animated GIF89a files written through giflib: one global palette, a looping (NETSCAPE2.0)
// application extension and per-frame delays with a transparent colour.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

namespace bp::assetc {

struct GifFrame {
    QImage image;      // all frames of one animation have the same size
    int delayCs = 10;  // delay after the frame, in hundredths of a second
};

// Writes the frames to `path`. Pixels with alpha below 128 become the transparent colour; the
// others are taken opaque (blend soft edges onto the background beforehand). More than 255
// opaque colours are reduced to the 255 most frequent, every other colour mapped to its nearest.
// loopCount 0 loops for ever. Returns an error text, empty on success.
QString WriteAnimatedGif(const QString& path, const std::vector<GifFrame>& frames,
                         int loopCount = 0);

}  // namespace bp::assetc
