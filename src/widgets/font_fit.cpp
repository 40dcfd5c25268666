#include "widgets/font_fit.h"

#include <QFontMetrics>
#include <QImage>

#include "files/button_record.h"

namespace bp {

namespace {

// Far above any text on a window; stops the search for a face that never grows.
constexpr int kLargestPointSize = 400;

// Faces the button files and windows name, with the metric-compatible faces that stand in for
// them where they are not installed.
constexpr struct {
    const char* face;
    const char* standIn;
} kStandIns[] = {
    {"Microsoft Sans Serif", "Liberation Sans"},
    {"Arial", "Liberation Sans"},
    {"Arial Narrow", "Liberation Sans Narrow"},
};

const QPaintDevice& DefaultDevice() {
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        const int dpm = int(kPictureDpi / 0.0254 + 0.5);
        image.setDotsPerMeterX(dpm);
        image.setDotsPerMeterY(dpm);
        return image;
    }();
    return device;
}

}  // namespace

int FitFontPointSize(const QString& face, int pixelHeight, const QPaintDevice* device) {
    const QPaintDevice& target = device ? *device : DefaultDevice();
    for (int size = 4; size <= kLargestPointSize; ++size) {
        const QFontMetrics metrics(MakeSlotFont(face, size, 0), &target);
        // The height of a drawn text is its line height, whatever the letters.
        const int height = metrics.height();
        if (height <= 0)
            return 0;
        if (height == pixelHeight)
            return size;
        if (height > pixelHeight)
            return size - 1;
    }
    return 0;
}

QFont MakeSlotFont(const QString& face, int pointSize, int styleFlags) {
    QFont font(face);
    for (const auto& s : kStandIns) {
        if (face.compare(QLatin1String(s.face), Qt::CaseInsensitive) == 0)
            font.setFamilies({face, QString::fromLatin1(s.standIn)});
    }
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold((styleFlags & kFontBold) != 0);
    font.setItalic((styleFlags & kFontItalic) != 0);
    return font;
}

}  // namespace bp
