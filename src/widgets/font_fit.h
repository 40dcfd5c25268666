// The text-height fit: the point size at which a face draws "X" at a wanted pixel height. Used
// for the font slots of the windows and for the text lines of the custom buttons.
#pragma once

#include <QFont>
#include <QString>

class QPaintDevice;

namespace bp {

// Resolution at which fonts are fitted and button pictures drawn, so that a point size gives the
// same pixels on every screen.
inline constexpr int kPictureDpi = 96;

// Starting at 4 points: the first size whose "X" is exactly `pixelHeight` high is taken; if the
// height exceeds it first, the size one below. Measured on `device` (a 96-dpi picture when none
// is given). 0 when the face cannot be measured (or the height is never reached).
int FitFontPointSize(const QString& face, int pixelHeight, const QPaintDevice* device = nullptr);

// A font for `face` at `pointSize` with the style flags of the font slots (bold 256, italic 512).
// "Microsoft Sans Serif", "Arial" and "Arial Narrow" fall back to their metric-compatible
// Liberation faces where they are not installed.
QFont MakeSlotFont(const QString& face, int pointSize, int styleFlags);

}  // namespace bp
