// The picture filters that turn a button's composed picture into its hover, pressed and disabled
// looks. All work on 32-bit pictures, each channel clamped to 0..255, alpha kept.
#pragma once

#include <QImage>

#include "files/button_record.h"

namespace bp {

// Adds `b` to red, green and blue. A value outside -255..255 leaves the picture unchanged.
void ApplyBrightness(QImage& image, int b);

// Moves every pixel by dx, dy; what leaves one edge comes back at the opposite edge.
void ApplyShift(QImage& image, int dx, int dy);

// Each pixel becomes its luma 0.299 R + 0.587 G + 0.114 B (rounded) in all three channels.
void ApplyGrey(QImage& image);

// Contrast change c in -255..255: each channel becomes F (v - 128) + 128 (rounded) with
// F = 259 (c + 255) / (255 (259 - c)). Outside the range the picture is unchanged.
void ApplyContrast(QImage& image, int c);

// The picture shown for `state`: `picture` with the filters of that state applied in their order
// (hover: brightness, shift; pressed: shift; disabled: grey, contrast, brightness). Pass the
// composed picture with std::move when it is not needed afterwards: it is then filtered in place.
QImage ApplyStateFilters(QImage picture, const ButtonRecord& record, int state);

}  // namespace bp
