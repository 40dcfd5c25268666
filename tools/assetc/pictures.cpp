/*
 * Draws every icon, LED, button face, animation and the start picture with QPainter, and writes
 * them as PNG, BMP, ICO or animated GIF files under a root folder. Glyph functions paint on a
 * 48-unit grid: DrawIcon scales them to any pixel size, and DrawToolButton places them unscaled on
 * a wide button face. AllPictures collects each image with its relative path, format and frame
 * delay into Picture records, and StateIcons returns three small state images paired with file
 * names. WritePicture turns one Picture into bytes, through EncodePicture or the GIF writer, and
 * passes them to WriteIfChanged, which leaves an identical existing file untouched. All drawing
 * shares one set of palette constants, so changing a colour there changes every picture that uses
 * it.
 */
#include "pictures.h"

#include "gif_writer.h"
#include "ico_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <QtMath>

#include <functional>

namespace bp::assetc {
namespace {

// One palette for everything, built around the window background.
const QColor kBackground(0xBF, 0xD1, 0xE3);
// Used as the `behind` colour of the dialog button face, so its corners blend into a dialog panel
// rather than the window.
const QColor kPanel(173, 193, 212);
const QColor kNavy(0, 72, 142);
const QColor kNavyLight(30, 104, 178);
const QColor kSteel(46, 74, 102);
const QColor kSteelLight(127, 155, 184);
const QColor kFace(244, 248, 252);
const QColor kFaceShade(214, 227, 239);
const QColor kGreen(46, 158, 62);
const QColor kGreenLight(120, 214, 110);
const QColor kRed(210, 55, 43);
const QColor kAmber(242, 180, 0);
const QColor kGold(200, 150, 30);

// LED and button colours of the configuration's colour table (1 red, 2 green, 3 blue, 4 yellow).
struct NamedColour {
    const char* name;
    QColor colour;
};
// The array order is used directly: DrawStartPicture takes entry i for the i-th LED and button,
// and AllPictures builds file names from `name`. A new entry would add four more files in
// AllPictures but still only four LEDs in the start picture.
const NamedColour kSignalColours[] = {
    {"red", QColor(254, 43, 0)},
    {"green", QColor(68, 254, 0)},
    {"blue", QColor(0, 113, 254)},
    {"yellow", QColor(254, 222, 0)},
};

using Glyph = std::function<void(QPainter&)>;

// Premultiplied ARGB keeps glyph edges antialiased against transparency. Callers that need an
// opaque result convert to RGB32 at the end.
QImage Canvas(int w, int h, const QColor& fill = Qt::transparent) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(fill);
    return img;
}

// Interpolates each channel, alpha included, in floating point: t = 0 gives a and t = 1 gives b.
// Example: Mix of green (68, 254, 0) with white at 0.45 gives red 68 + (255 - 68) * 0.45 ≈ 152,
// which lightens the colour toward a lit look.
QColor Mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

// Round caps and joins give the glyph strokes soft ends and corners.
QPen WhitePen(double width) {
    return QPen(Qt::white, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// The rounded tile behind every menu and tool glyph; glyphs are designed on a 48 x 48 grid.
void Tile(QPainter& p, const QColor& top, const QColor& bottom) {
    // The gradient runs down the tile's full height, from y 2 to 46, so `top` and `bottom` land on
    // the tile's top and bottom edges.
    QLinearGradient g(0, 2, 0, 46);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    QPainterPath tile;
    // The half-pixel origin and radius 9 place 1-unit outlines on pixel centres when the grid is
    // drawn at 48 pixels.
    tile.addRoundedRect(QRectF(2.5, 2.5, 43, 43), 9, 9);
    p.fillPath(tile, g);
    p.setPen(QPen(bottom.darker(135), 1));
    p.drawPath(tile);
    // A translucent white inner ring one unit inside the dark border gives the tile a bevelled
    // edge.
    p.setPen(QPen(QColor(255, 255, 255, 70), 1));
    p.drawRoundedRect(QRectF(3.5, 3.5, 41, 41), 8, 8);
}

void NavyTile(QPainter& p) {
    Tile(p, kNavyLight, kNavy);
}

// Glyphs are written for a 48 x 48 grid, so the painter is scaled by size / 48 before the glyph
// runs. At 16 pixels the scale is 1/3, and the tile centre at 24 lands on pixel 8.
QImage DrawIcon(int size, const Glyph& glyph) {
    QImage img = Canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 48.0, size / 48.0);
    glyph(p);
    return img;
}

// Images come out in the order the sizes are listed, which decides which size an ICO reader meets
// first.
std::vector<QImage> IconSizes(const Glyph& glyph, std::initializer_list<int> sizes) {
    std::vector<QImage> out;
    for (int s : sizes)
        out.push_back(DrawIcon(s, glyph));
    return out;
}

// --- glyphs -------------------------------------------------------------------------------------

void MonitorGlyph(QPainter& p) {
    // Monitor outline with a stand, and a green pulse trace drawn on top with the brush switched
    // off so the path stays an open line.
    NavyTile(p);
    p.setPen(WhitePen(2.6));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawRoundedRect(QRectF(10, 11, 28, 20), 2.5, 2.5);
    p.drawLine(QPointF(24, 31), QPointF(24, 36));
    p.drawLine(QPointF(17, 37), QPointF(31, 37));
    QPainterPath wave;
    wave.moveTo(13, 24);
    wave.lineTo(18, 24);
    wave.lineTo(21, 16);
    wave.lineTo(25, 28);
    wave.lineTo(28, 20);
    wave.lineTo(35, 20);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kGreenLight, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(wave);
}

// The shaft stops 2 units short of x1 so that its round cap stays hidden under the filled head,
// whose tip reaches x1 + 1. The head is filled with no pen so that its corners stay sharp.
void ArrowRight(QPainter& p, double x0, double x1, double y, const QColor& c) {
    p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(x0, y), QPointF(x1 - 2, y));
    QPainterPath head;
    head.moveTo(x1 + 1, y);
    head.lineTo(x1 - 6, y - 6);
    head.lineTo(x1 - 6, y + 6);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(head, c);
}

// Mirror of ArrowRight: the head points to x0 and the shaft runs from x1 back to x0 + 2.
void ArrowLeft(QPainter& p, double x0, double x1, double y, const QColor& c) {
    p.setPen(QPen(c, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(x1, y), QPointF(x0 + 2, y));
    QPainterPath head;
    head.moveTo(x0 - 1, y);
    head.lineTo(x0 + 6, y - 6);
    head.lineTo(x0 + 6, y + 6);
    head.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(head, c);
}

// Two arrows in opposite directions, white going right above and green going left below.
void TransferGlyph(QPainter& p) {
    NavyTile(p);
    ArrowRight(p, 11, 36, 18, Qt::white);
    ArrowLeft(p, 12, 37, 30, kGreenLight);
}

// Draws no tile, so callers draw one first. Qt arc angles are in sixteenths of a degree,
// counter-clockwise from 3 o'clock, so the arc spans 20° to 160°.
void DialGlyph(QPainter& p) {
    const QPointF c(24, 28);
    p.setPen(WhitePen(2.6));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(c.x() - 15, c.y() - 15, 30, 30), 20 * 16, 140 * 16);
    // Five ticks at 160°, 125°, 90°, 55° and 20°. The middle one (i == 2, straight up) is drawn
    // thicker. The y terms subtract the sine because screen y grows downward.
    for (int i = 0; i <= 4; ++i) {
        const double a = qDegreesToRadians(160.0 - i * 35.0);
        const QPointF outer(c.x() + 15 * std::cos(a), c.y() - 15 * std::sin(a));
        const QPointF inner(c.x() + 10.5 * std::cos(a), c.y() - 10.5 * std::sin(a));
        p.setPen(WhitePen(i == 2 ? 2.4 : 1.8));
        p.drawLine(inner, outer);
    }
    // The amber needle points at 58°, between the 55° and 90° ticks, and is drawn before the white
    // hub so the hub covers its root.
    const double a = qDegreesToRadians(58.0);
    p.setPen(QPen(kAmber, 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, QPointF(c.x() + 13 * std::cos(a), c.y() - 13 * std::sin(a)));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(c, 3, 3);
}

// Dial on a navy tile, with a horizontal line underneath.
void CalibGlyph(QPainter& p) {
    NavyTile(p);
    DialGlyph(p);
    // reference mark below the dial
    p.setPen(WhitePen(2.2));
    p.drawLine(QPointF(14, 37), QPointF(34, 37));
}

// Three vertical tracks at x 15, 24 and 33, each with a knob at its own height (y 30, 17, 25). The
// middle knob is amber. Draws no tile, so callers draw one first.
void SlidersGlyph(QPainter& p) {
    const double xs[] = {15, 24, 33};
    const double knobs[] = {30, 17, 25};
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(QColor(255, 255, 255, 150), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(xs[i], 11), QPointF(xs[i], 37));
        p.setPen(QPen(kNavy, 1.2));
        p.setBrush(i == 1 ? kAmber : Qt::white);
        p.drawRoundedRect(QRectF(xs[i] - 4.5, knobs[i] - 3, 9, 6), 1.8, 1.8);
    }
}

void ConfigGlyph(QPainter& p) {
    NavyTile(p);
    SlidersGlyph(p);
}

// save/restore keep the translate and the -45° rotation from leaking into what callers draw next,
// such as the seal ring in MaintGlyph. The jaw is filled with `tileColour` so that it reads as a
// cut-out in the white head.
void WrenchGlyph(QPainter& p, const QColor& tileColour) {
    p.save();
    p.translate(24, 24);
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(-3.2, -4, 6.4, 20), 3, 3);  // handle
    p.drawEllipse(QPointF(0, -8), 8, 8);                 // head
    p.setBrush(tileColour);
    p.drawRect(QRectF(-3, -17, 6, 9));  // open jaw
    p.restore();
}

// The colour passed to WrenchGlyph is a slightly darkened kNavyLight, close to the tile behind it,
// so the jaw cut-out blends with the tile.
void MaintGlyph(QPainter& p) {
    NavyTile(p);
    WrenchGlyph(p, kNavyLight.darker(110));
    // seal ring
    p.setPen(QPen(kGreenLight, 2.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(34, 34), 5, 5);
}

// Builds the outline from 16 arcs, each spanning π/8 (22.5°), alternating between the `outer` and
// `inner` radius. The radial steps between arcs form the tooth flanks. Example: segment 0 runs
// from -11.25° to +11.25° at `outer`, and segment 1 from 11.25° to 33.75° at `inner`. The hole is
// painted over in `holeColour` rather than cut out.
void GearShape(QPainter& p, const QPointF& c, double outer, double inner, double hole,
               const QColor& colour, const QColor& holeColour) {
    QPainterPath gear;
    const int teeth = 8;
    for (int i = 0; i < teeth * 2; ++i) {
        const double r = (i % 2 == 0) ? outer : inner;
        const double a0 = (i - 0.5) * M_PI / teeth;
        const double a1 = (i + 0.5) * M_PI / teeth;
        const QPointF p0(c.x() + r * std::cos(a0), c.y() + r * std::sin(a0));
        const QPointF p1(c.x() + r * std::cos(a1), c.y() + r * std::sin(a1));
        if (i == 0)
            gear.moveTo(p0);
        else
            gear.lineTo(p0);
        gear.lineTo(p1);
    }
    gear.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(gear, colour);
    // The pen is still NoPen from the fill above, so the hole has no outline.
    p.setBrush(holeColour);
    p.drawEllipse(c, hole, hole);
}

void PreferenceGlyph(QPainter& p) {
    NavyTile(p);
    GearShape(p, QPointF(24, 24), 15, 11.5, 5, Qt::white, kNavyLight.darker(108));
}

// Door frame as three white lines, a translucent slanted leaf hinged at the top-left corner, and
// an amber arrow leading out to the right.
void ExitDoorGlyph(QPainter& p) {
    NavyTile(p);
    p.setPen(WhitePen(2.4));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(22, 11), QPointF(11, 11));
    p.drawLine(QPointF(11, 11), QPointF(11, 37));
    p.drawLine(QPointF(11, 37), QPointF(22, 37));
    QPainterPath leaf;  // the open door leaf
    leaf.moveTo(11, 11);
    leaf.lineTo(22, 15);
    leaf.lineTo(22, 41);
    leaf.lineTo(11, 37);
    leaf.closeSubpath();
    p.fillPath(leaf, QColor(255, 255, 255, 210));
    ArrowRight(p, 26, 39, 24, kAmber);
}

// Uses a grey tile instead of navy.
void PauseGlyph(QPainter& p) {
    Tile(p, QColor(150, 163, 176), QColor(108, 122, 137));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(15, 13, 6.5, 22), 1.5, 1.5);
    p.drawRoundedRect(QRectF(26.5, 13, 6.5, 22), 1.5, 1.5);
}

// A dot over a stem, with a small serif at the top left and a foot bar across the bottom.
void InformationGlyph(QPainter& p) {
    NavyTile(p);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 14.5), 3.4, 3.4);
    p.drawRoundedRect(QRectF(20.5, 21, 7, 17), 1.5, 1.5);
    p.drawRect(QRectF(17.5, 21, 5, 3.5));
    p.drawRect(QRectF(17.5, 34.5, 13, 3.5));
}

// Two page halves, each a closed path whose curved top and bottom edges meet at the spine, x = 24.
// The right half is tinted slightly blue. Three pairs of text lines slant in from each outer edge,
// at y 19, 24 and 29.
void BookShape(QPainter& p, const QColor& pageLines) {
    QPainterPath left;
    left.moveTo(24, 15);
    left.cubicTo(19, 12, 14, 12, 9, 13);
    left.lineTo(9, 35);
    left.cubicTo(14, 34, 19, 34, 24, 37);
    left.closeSubpath();
    QPainterPath right;
    right.moveTo(24, 15);
    right.cubicTo(29, 12, 34, 12, 39, 13);
    right.lineTo(39, 35);
    right.cubicTo(34, 34, 29, 34, 24, 37);
    right.closeSubpath();
    p.setPen(Qt::NoPen);
    p.fillPath(left, Qt::white);
    p.fillPath(right, QColor(232, 240, 248));
    p.setPen(QPen(pageLines, 1.4, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const double y = 19 + i * 5;
        p.drawLine(QPointF(12.5, y), QPointF(20.5, y + 1));
        p.drawLine(QPointF(27.5, y + 1), QPointF(35.5, y));
    }
}

void BookGlyph(QPainter& p) {
    NavyTile(p);
    BookShape(p, kSteelLight);
}

// Gold variant: the tile and the page lines change colour, the pages stay white.
void BookGoldGlyph(QPainter& p) {
    Tile(p, QColor(232, 185, 73), kGold);
    BookShape(p, QColor(200, 160, 70));
}

// Four pins on each side at 17, 21.7, 26.4 and 31.1. Flat caps make each pin end exactly at 9/14
// or 34/39, so the pins just touch the body square from 14 to 34. The amber dot marks one corner.
void ChipGlyph(QPainter& p) {
    NavyTile(p);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 4; ++i) {
        const double t = 17 + i * 4.7;
        p.drawLine(QPointF(t, 9), QPointF(t, 14));
        p.drawLine(QPointF(t, 34), QPointF(t, 39));
        p.drawLine(QPointF(9, t), QPointF(14, t));
        p.drawLine(QPointF(34, t), QPointF(39, t));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(14, 14, 20, 20), 2.5, 2.5);
    p.setBrush(kAmber);
    p.drawEllipse(QPointF(19, 19), 2.2, 2.2);
}

void ProjectGlyph(QPainter& p) {
    NavyTile(p);
    // folder
    QPainterPath folder;
    folder.moveTo(9, 15);
    folder.lineTo(19, 15);
    folder.lineTo(22, 18);
    folder.lineTo(39, 18);
    folder.lineTo(39, 37);
    folder.lineTo(9, 37);
    folder.closeSubpath();
    p.setPen(Qt::NoPen);
    // Both sheets are drawn with the pen still at NoPen from the folder fill, so they have no
    // outline.
    p.fillPath(folder, QColor(255, 255, 255, 225));
    // two sheets: configuration and calibration
    p.setBrush(kNavyLight);
    p.drawRect(QRectF(14, 23, 9, 10));
    p.setBrush(kGreen);
    p.drawRect(QRectF(25, 23, 9, 10));
}

// Draws the same picture as ConfigGlyph: sliders on a navy tile.
void HardwareGlyph(QPainter& p) {
    NavyTile(p);
    SlidersGlyph(p);
}

// Draws the same picture as CalibGlyph: the dial and its line on a navy tile.
void CalibTransferGlyph(QPainter& p) {
    NavyTile(p);
    DialGlyph(p);
    p.setPen(WhitePen(2.2));
    p.drawLine(QPointF(14, 37), QPointF(34, 37));
}

// --- LEDs and round buttons ---------------------------------------------------------------------

QImage DrawLed(const QColor& base, bool lit, bool neutral) {
    // 48 x 24 image: a dark bezel with a lens inside it. `neutral` overrides `lit` and ignores
    // `base`, which is why callers pass a default colour for the grey LED.
    QImage img = Canvas(48, 24);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bezel(0, 0, 0, 24);
    bezel.setColorAt(0, QColor(110, 124, 138));
    bezel.setColorAt(1, QColor(58, 70, 84));
    p.setPen(QPen(QColor(40, 50, 62), 1));
    p.setBrush(bezel);
    p.drawRoundedRect(QRectF(1.5, 2.5, 45, 19), 4, 4);
    const QRectF lens(5, 6, 38, 12);
    QColor top;
    QColor bottom;
    if (neutral) {
        top = QColor(226, 230, 234);
        bottom = QColor(184, 190, 197);
    } else if (lit) {
        top = Mix(base, Qt::white, 0.45);
        bottom = base;
    } else {
        top = Mix(base, QColor(30, 30, 30), 0.55);
        bottom = Mix(base, QColor(20, 20, 20), 0.72);
    }
    QLinearGradient g(lens.topLeft(), lens.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(QColor(30, 38, 48, 180), 1));
    p.setBrush(g);
    p.drawRoundedRect(lens, 2, 2);
    // glass highlight
    p.setPen(Qt::NoPen);
    // The glass highlight is brighter on lit or neutral lenses (alpha 110) than on dark ones (45).
    p.setBrush(QColor(255, 255, 255, lit || neutral ? 110 : 45));
    p.drawRoundedRect(QRectF(7, 7, 34, 4), 1.5, 1.5);
    return img;
}

// Values of mode other than 1 and 2 take the off colours. Only mode 1 draws the coloured glow
// behind the ring, fading from alpha 150 at 60% of the radius to 0 at the edge. Mode 2 ignores
// `base`.
QImage DrawRoundButton(const QColor& base, int mode) {  // mode 0 off, 1 on, 2 clear
    QImage img = Canvas(48, 48);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(24, 24);
    if (mode == 1) {
        QRadialGradient glow(c, 23);
        glow.setColorAt(0.6, QColor(base.red(), base.green(), base.blue(), 150));
        glow.setColorAt(1, QColor(base.red(), base.green(), base.blue(), 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(c, 23.5, 23.5);
    }
    QLinearGradient ring(0, 5, 0, 43);
    ring.setColorAt(0, QColor(176, 188, 200));
    ring.setColorAt(1, QColor(70, 84, 99));
    p.setPen(QPen(QColor(44, 55, 68), 1));
    p.setBrush(ring);
    p.drawEllipse(c, 18.5, 18.5);
    QColor capTop;
    QColor capBottom;
    if (mode == 2) {
        capTop = QColor(240, 243, 246);
        capBottom = QColor(196, 203, 210);
    } else if (mode == 1) {
        capTop = Mix(base, Qt::white, 0.5);
        capBottom = base;
    } else {
        capTop = Mix(base, QColor(40, 40, 40), 0.45);
        capBottom = Mix(base, QColor(20, 20, 20), 0.65);
    }
    // The cap gradient is centred up and to the left of the button centre (21, 19 against 24, 24),
    // so the cap appears lit from the top left.
    QRadialGradient cap(QPointF(21, 19), 17);
    cap.setColorAt(0, capTop);
    cap.setColorAt(1, capBottom);
    p.setPen(QPen(QColor(30, 38, 48, 160), 1));
    p.setBrush(cap);
    p.drawEllipse(c, 13.5, 13.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, mode == 0 ? 50 : 120));
    p.drawEllipse(QRectF(16, 13, 12, 7));
    return img;
}

// --- button pictures ----------------------------------------------------------------------------

// An opaque rounded button face; the corners show `behind` so that the button sits cleanly on
// the window background or on a dialog panel.
QImage DrawButtonFace(int w, int h, const QColor& behind, const QColor& top, const QColor& bottom,
                      const QColor& border, double radius) {
    QImage img = Canvas(w, h, behind);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(border, 1));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), radius, radius);
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(radius, 1.5), QPointF(w - radius, 1.5));
    return img.convertToFormat(QImage::Format_RGB32);
}

// 645 x 90 face with a navy accent bar on the left edge. The glyph is drawn unscaled at its
// 48-unit size, offset to (21, 21), so it fills 21 to 69 and is centred vertically in the 90-pixel
// height.
QImage DrawToolButton(const Glyph& glyph) {
    QImage img = DrawButtonFace(645, 90, kBackground, kFace, kFaceShade, kSteelLight, 10);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // accent bar and icon well on the left
    QLinearGradient bar(0, 0, 0, 90);
    bar.setColorAt(0, kNavyLight);
    bar.setColorAt(1, kNavy);
    QPainterPath accent;
    accent.addRoundedRect(QRectF(1, 1, 8, 88), 4, 4);
    p.fillPath(accent, bar);
    p.translate(21, 21);
    glyph(p);
    // Resets the glyph offset so that the divider and the chevron use absolute button coordinates.
    p.resetTransform();
    p.setPen(QPen(QColor(170, 190, 210), 1));
    p.drawLine(QPointF(84.5, 18), QPointF(84.5, 72));
    // a quiet chevron at the right edge says "opens a tool"
    p.setPen(QPen(kSteelLight, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The chevron tip sits at y 45, half of the 90-pixel height.
    p.drawLine(QPointF(612, 35), QPointF(622, 45));
    p.drawLine(QPointF(622, 45), QPointF(612, 55));
    return img;
}

// Active gives a yellow face and inactive a blue one, on the same 85 x 75 shape with corner radius
// 8.
QImage DrawRecordButton(bool active) {
    const QColor top = active ? QColor(255, 236, 140) : QColor(222, 236, 250);
    const QColor bottom = active ? QColor(245, 192, 0) : QColor(150, 190, 232);
    const QColor border = active ? QColor(176, 128, 0) : QColor(70, 110, 160);
    return DrawButtonFace(85, 75, kBackground, top, bottom, border, 8);
}

QImage DrawPlainFace(int w, int h, const QColor& behind) {
    return DrawButtonFace(w, h, behind, kFace, kFaceShade, kSteelLight, 5);
}

// 14 x 14 dot with a highlight offset up and to the left, and a darker rim.
QImage DrawDot(const QColor& colour) {
    QImage img = Canvas(14, 14);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(5.5, 5), 7);
    g.setColorAt(0, Mix(colour, Qt::white, 0.55));
    g.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(g);
    p.drawEllipse(QPointF(7, 7), 5.5, 5.5);
    return img;
}

// Arrow into (down) or out of (up) a tray; `phase` 0..1 moves the arrow for the animations.
void TrayArrow(QPainter& p, bool down, const QColor& colour, double phase, double alpha) {
    const QColor dark = colour.darker(145);
    p.setPen(QPen(kSteel, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPainterPath tray;
    tray.moveTo(5, 20);
    tray.lineTo(5, 27);
    tray.lineTo(27, 27);
    tray.lineTo(27, 20);
    p.drawPath(tray);
    const double travel = 10;
    const double offset = down ? (phase - 0.5) * travel : (0.5 - phase) * travel;
    QPainterPath arrow;
    if (down) {
        arrow.moveTo(13, 2 + offset);
        arrow.lineTo(19, 2 + offset);
        arrow.lineTo(19, 11 + offset);
        arrow.lineTo(24, 11 + offset);
        arrow.lineTo(16, 20 + offset);
        arrow.lineTo(8, 11 + offset);
        arrow.lineTo(13, 11 + offset);
    } else {
        arrow.moveTo(13, 21 + offset);
        arrow.lineTo(19, 21 + offset);
        arrow.lineTo(19, 12 + offset);
        arrow.lineTo(24, 12 + offset);
        arrow.lineTo(16, 3 + offset);
        arrow.lineTo(8, 12 + offset);
        arrow.lineTo(13, 12 + offset);
    }
    arrow.closeSubpath();
    QColor fill = colour;
    fill.setAlphaF(static_cast<float>(alpha));
    QColor edge = dark;
    edge.setAlphaF(static_cast<float>(alpha));
    p.setPen(QPen(edge, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(arrow);
}

// Uses phase 0.5 at full opacity, the centred resting pose of the animation.
QImage DrawTrayIcon(bool down, const QColor& colour) {
    QImage img = Canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    TrayArrow(p, down, colour, 0.5, 1.0);
    return img;
}

// Busy animation frames: the arrow moves through the tray and fades at the ends. Soft edges are
// blended onto the light button face, since a GIF has only on/off transparency.
std::vector<QImage> TrayFrames(bool down, const QColor& colour) {
    // Frame i uses phase i / 12, so the last frame stops at 11/12 and the loop restarts without a
    // repeated pose. Alpha rises from the ends: frame 0 gives 0.25, frame 1 gives 0.0833 * 5 +
    // 0.25 ≈ 0.67, and frame 2 is already capped at 1. Frame 11 mirrors frame 1.
    std::vector<QImage> frames;
    const int count = 12;
    for (int i = 0; i < count; ++i) {
        const double phase = static_cast<double>(i) / count;
        const double alpha = std::min(1.0, std::min(phase, 1.0 - phase) * 5 + 0.25);
        QImage img = Canvas(32, 32);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        TrayArrow(p, down, colour, phase, alpha);
        p.end();
        // drawImage composites the premultiplied frame over the opaque kFace square, so a
        // half-transparent edge pixel comes out as an opaque colour halfway between the arrow and
        // the face.
        QImage flat = Canvas(32, 32, kFace);
        QPainter f(&flat);
        f.drawImage(0, 0, img);
        f.end();
        // Non-premultiplied ARGB32, so setPixel(0) below gives a fully transparent pixel.
        QImage out = flat.convertToFormat(QImage::Format_ARGB32);
        const QImage mask = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                // The coverage test uses the unflattened frame. Pixels under alpha 90 (about 35%)
                // become fully transparent, and all others keep their colour blended onto the
                // face. Faded frames therefore lose more of the arrow than opaque ones.
                if (qAlpha(mask.pixel(x, y)) < 90)
                    out.setPixel(x, y, 0);
            }
        }
        frames.push_back(out);
    }
    return frames;
}

// --- connection state icons ---------------------------------------------------------------------

QImage DrawStateIcon(int which) {  // 0 red, 1 green, 2 DFU green
    // 16 x 16 image. which == 2 gives a teal rounded square with a downward arrow onto a bar. Any
    // other value gives a circle: red with a cross for 0, green with a check mark otherwise.
    QImage img = Canvas(16, 16);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    if (which == 2) {
        QLinearGradient g(0, 1, 0, 15);
        g.setColorAt(0, QColor(64, 196, 160));
        g.setColorAt(1, QColor(0, 128, 96));
        p.setPen(QPen(QColor(0, 92, 70), 1));
        p.setBrush(g);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawLine(QPointF(8, 4), QPointF(8, 10.5));
        p.drawLine(QPointF(5, 8), QPointF(8, 11));
        p.drawLine(QPointF(11, 8), QPointF(8, 11));
        p.drawLine(QPointF(5, 12.5), QPointF(11, 12.5));
        return img;
    }
    const QColor base = which == 0 ? QColor(214, 48, 38) : QColor(52, 170, 60);
    QRadialGradient g(QPointF(6.5, 5.5), 9);
    g.setColorAt(0, Mix(base, Qt::white, 0.35));
    g.setColorAt(1, base);
    p.setPen(QPen(base.darker(150), 1));
    p.setBrush(g);
    p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    p.setPen(QPen(Qt::white, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (which == 0) {
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    } else {
        p.drawLine(QPointF(4.8, 8.3), QPointF(7, 10.5));
        p.drawLine(QPointF(7, 10.5), QPointF(11.2, 5.6));
    }
    return img;
}

// --- the main picture ---------------------------------------------------------------------------

void Cable(QPainter& p, const QPointF& from, const QPointF& to, const QColor& colour) {
    // The control points drop 40 units below `from` and rise 50 above `to`, so the cable leaves
    // the socket straight down and arrives at its end from above. It is stroked twice, 5 wide in a
    // darker shade and then 3 wide in `colour`, which gives it an outline.
    QPainterPath path;
    path.moveTo(from);
    path.cubicTo(QPointF(from.x(), from.y() + 40), QPointF(to.x(), to.y() - 50), to);
    p.setPen(QPen(colour.darker(130), 5, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
}

QImage DrawStartPicture() {
    // The whole picture is laid out in absolute pixels on this 315 x 510 size, so changing w or h
    // does not move the drawn parts.
    const int w = 315;
    const int h = 510;
    QImage img = Canvas(w, h, kBackground);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);

    // Card with a soft vertical gradient and a fine grid, like a drawing sheet.
    QLinearGradient sheet(0, 0, 0, h);
    sheet.setColorAt(0, QColor(236, 243, 250));
    sheet.setColorAt(1, QColor(204, 219, 234));
    QPainterPath card;
    card.addRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 12, 12);
    p.fillPath(card, sheet);
    p.save();
    // The clip keeps the grid lines inside the rounded card. The +0.5 offsets below put each
    // 1-pixel line on pixel centres, every 20 pixels starting at 15.
    p.setClipPath(card);
    p.setPen(QPen(QColor(255, 255, 255, 110), 1));
    for (int x = 15; x < w; x += 20)
        p.drawLine(QPointF(x + 0.5, 0), QPointF(x + 0.5, h));
    for (int y = 15; y < h; y += 20)
        p.drawLine(QPointF(0, y + 0.5), QPointF(w, y + 0.5));
    p.restore();
    p.setPen(QPen(kSteelLight, 1));
    p.drawPath(card);

    // Pneumatic quill on a column above the adapter.
    QLinearGradient column(0, 0, 1, 0);
    // ObjectMode maps the 0..1 gradient across each shape's own bounding box, so every rectangle
    // drawn with this brush gets its own left-to-right metallic shading.
    column.setCoordinateMode(QGradient::ObjectMode);
    column.setColorAt(0, QColor(150, 166, 182));
    column.setColorAt(0.45, QColor(232, 238, 244));
    column.setColorAt(1, QColor(120, 136, 152));
    p.setPen(QPen(kSteel, 1));
    p.setBrush(column);
    p.drawRect(QRectF(38, 40, 22, 300));               // column
    p.drawRoundedRect(QRectF(30, 40, 160, 26), 4, 4);  // cross arm
    p.drawRoundedRect(QRectF(118, 66, 48, 70), 5, 5);  // cylinder
    p.drawRect(QRectF(136, 136, 12, 40));              // piston rod
    p.setBrush(QColor(90, 104, 120));
    p.drawRoundedRect(QRectF(126, 174, 32, 12), 3, 3);  // pressing tool
    // valve block on the end of the cross arm, hose down to the cylinder
    p.setPen(QPen(kSteel, 1));
    p.setBrush(QColor(40, 120, 200));
    p.drawRoundedRect(QRectF(190, 43, 28, 20), 3, 3);
    p.setBrush(QColor(230, 236, 242));
    p.drawRect(QRectF(196, 48, 16, 4));
    p.setPen(QPen(QColor(40, 120, 200), 3, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    QPainterPath hose;
    hose.moveTo(166, 88);
    hose.cubicTo(190, 88, 204, 82, 204, 63);
    p.drawPath(hose);

    // Base plate.
    QLinearGradient base(0, 330, 0, 352);
    base.setColorAt(0, QColor(120, 136, 152));
    base.setColorAt(1, QColor(72, 88, 104));
    p.setPen(QPen(kSteel, 1));
    p.setBrush(base);
    p.drawRoundedRect(QRectF(20, 330, 275, 22), 4, 4);

    // The adapter: a housing with LEDs, buttons and sensor sockets.
    const QRectF housing(76, 196, 210, 134);
    QLinearGradient body(0, housing.top(), 0, housing.bottom());
    body.setColorAt(0, QColor(250, 252, 254));
    body.setColorAt(1, QColor(206, 218, 230));
    p.setPen(QPen(kSteel, 1.2));
    p.setBrush(body);
    p.drawRoundedRect(housing, 9, 9);
    QLinearGradient band(0, housing.top(), 0, housing.top() + 26);
    band.setColorAt(0, kNavyLight);
    band.setColorAt(1, kNavy);
    QPainterPath top;
    // Inset by one pixel and with radius 8 against the housing's 9, so the navy band sits inside
    // the housing outline.
    top.addRoundedRect(QRectF(housing.left() + 1, housing.top() + 1, housing.width() - 2, 26), 8,
                       8);
    p.fillPath(top, band);
    // workpiece nest under the quill
    p.setPen(QPen(kSteel, 1));
    p.setBrush(QColor(160, 175, 190));
    p.drawRoundedRect(QRectF(118, 186, 48, 12), 3, 3);

    // four LEDs and four round buttons on the front
    const double ledY = 238;
    // Slots start at x 96 and are spaced 46 apart, so buttons centre at 109, 155, 201 and 247.
    // Even i draws a lit lens and odd i a dark one, so the picture shows red and blue on, green
    // and yellow off.
    for (int i = 0; i < 4; ++i) {
        const QColor c = kSignalColours[i].colour;
        const double x = 96 + i * 46;
        p.setPen(QPen(QColor(40, 50, 62), 1));
        p.setBrush(QColor(70, 84, 99));
        p.drawRoundedRect(QRectF(x - 2, ledY - 2, 30, 14), 3, 3);
        QLinearGradient lens(0, ledY, 0, ledY + 10);
        lens.setColorAt(0, i % 2 == 0 ? Mix(c, Qt::white, 0.45) : Mix(c, QColor(30, 30, 30), 0.5));
        lens.setColorAt(1, i % 2 == 0 ? c : Mix(c, QColor(20, 20, 20), 0.7));
        p.setPen(Qt::NoPen);
        p.setBrush(lens);
        p.drawRoundedRect(QRectF(x, ledY, 26, 10), 2, 2);
        const QPointF bc(x + 13, 278);
        QLinearGradient ring(0, bc.y() - 12, 0, bc.y() + 12);
        ring.setColorAt(0, QColor(176, 188, 200));
        ring.setColorAt(1, QColor(70, 84, 99));
        p.setPen(QPen(QColor(44, 55, 68), 1));
        p.setBrush(ring);
        p.drawEllipse(bc, 12, 12);
        QRadialGradient cap(QPointF(bc.x() - 2, bc.y() - 3), 10);
        cap.setColorAt(0, Mix(c, Qt::white, 0.4));
        cap.setColorAt(1, c.darker(115));
        p.setBrush(cap);
        p.drawEllipse(bc, 8, 8);
    }
    // six sensor sockets along the bottom edge
    for (int i = 0; i < 6; ++i) {
        // Socket centres run from x 98 to 265.5 in steps of 33.5. The first two, 98 and 131.5, are
        // the cable starts below, six pixels under the socket centre at y 312.
        const QPointF sc(98 + i * 33.5, 312);
        p.setPen(QPen(QColor(44, 55, 68), 1));
        p.setBrush(QColor(150, 162, 176));
        p.drawEllipse(sc, 8, 8);
        p.setBrush(QColor(60, 72, 86));
        p.drawEllipse(sc, 4.5, 4.5);
    }
    // two sensor cables hanging down from the first sockets
    Cable(p, QPointF(98, 318), QPointF(70, 392), kAmber);
    Cable(p, QPointF(131.5, 318), QPointF(96, 396), kGreen);
    // sensor heads
    p.setPen(QPen(kSteel, 1));
    p.setBrush(QColor(230, 236, 242));
    p.drawRoundedRect(QRectF(58, 392, 24, 30), 4, 4);
    p.drawRoundedRect(QRectF(84, 396, 24, 30), 4, 4);
    p.setBrush(kAmber);
    p.drawRect(QRectF(58, 392, 24, 5));
    p.setBrush(kGreen);
    p.drawRect(QRectF(84, 396, 24, 5));

    // USB link from the adapter's side socket to the service PC
    p.setPen(QPen(kSteel, 1));
    p.setBrush(QColor(60, 72, 86));
    p.drawRoundedRect(QRectF(283, 246, 6, 14), 1.5, 1.5);
    p.setBrush(QColor(90, 104, 120));
    p.drawRoundedRect(QRectF(288, 244, 12, 18), 2.5, 2.5);
    // The USB cable starts under the side plug and ends at the top of the laptop screen (y 404),
    // near its middle.
    Cable(p, QPointF(294, 262), QPointF(232, 404), QColor(90, 104, 120));

    // laptop
    const QRectF screen(168, 404, 116, 70);
    p.setPen(QPen(QColor(34, 48, 64), 1.2));
    p.setBrush(QColor(52, 66, 82));
    p.drawRoundedRect(screen, 6, 6);
    // The display is inset 6 pixels from the screen edge on three sides and 8 at the bottom.
    const QRectF display = screen.adjusted(6, 6, -6, -8);
    QLinearGradient scr(0, display.top(), 0, display.bottom());
    scr.setColorAt(0, QColor(236, 243, 250));
    scr.setColorAt(1, kBackground);
    p.setPen(Qt::NoPen);
    p.setBrush(scr);
    p.drawRect(display);
    // a miniature of the main window: five tool bars and a picture
    for (int i = 0; i < 5; ++i) {
        p.setBrush(i == 0 ? kNavyLight : QColor(248, 251, 254));
        p.drawRect(QRectF(display.left() + 5, display.top() + 5 + i * 10.5, 62, 7.5));
    }
    p.setBrush(QColor(173, 193, 212));
    p.drawRect(QRectF(display.left() + 72, display.top() + 5, 27, 49));
    QPainterPath keyboard;
    keyboard.moveTo(158, 476);
    keyboard.lineTo(294, 476);
    keyboard.lineTo(300, 488);
    keyboard.lineTo(152, 488);
    keyboard.closeSubpath();
    p.setPen(QPen(QColor(34, 48, 64), 1));
    p.setBrush(QColor(120, 134, 150));
    p.drawPath(keyboard);

    // a measurement trace on the sheet, bottom left
    p.setPen(QPen(kNavyLight, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath trace;
    trace.moveTo(22, 470);
    // y = 470 - 22 * (1 - e^(-i/6)) gives a saturating rise: i = 0 gives 470, i = 6 about 456.1,
    // and i = 26 about 448.3. From i = 15 on, a 2-unit sine ripple is added. x runs from 22 to
    // 141.6, inside the axis line that ends at 146.
    for (int i = 0; i <= 26; ++i) {
        const double x = 22 + i * 4.6;
        const double y = 470 - 22 * (1 - std::exp(-i / 6.0)) + (i > 14 ? 2 * std::sin(i) : 0);
        trace.lineTo(x, y);
    }
    p.setBrush(Qt::NoBrush);
    p.drawPath(trace);
    p.setPen(QPen(kSteelLight, 1));
    p.drawLine(QPointF(22, 476.5), QPointF(146, 476.5));
    p.drawLine(QPointF(22.5, 440), QPointF(22.5, 476));
    return img.convertToFormat(QImage::Format_RGB32);
}

// Frame delay 0, because only animations use one.
Picture Png(const QString& path, const QImage& img) {
    return {path, PictureFormat::Png, {img}, 0};
}

Picture Ico(const QString& path, std::vector<QImage> images) {
    return {path, PictureFormat::Ico, std::move(images), 0};
}

}  // namespace

// Returns file names with their images rather than Picture records, so the caller decides where
// and how they are saved.
std::vector<std::pair<QString, QImage>> StateIcons() {
    return {{QStringLiteral("state_not_ok_16.png"), DrawStateIcon(0)},
            {QStringLiteral("state_ok_16.png"), DrawStateIcon(1)},
            {QStringLiteral("state_dfu_16.png"), DrawStateIcon(2)}};
}

std::vector<Picture> AllPictures() {
    std::vector<Picture> out;
    // Menu and status-bar icons carry 16 to 48 pixels; a reader that takes only the first entry
    // gets the size the file's name promises (48 for "_48x48", else the 16 of a menu line).
    const auto menu = [](const Glyph& g) { return IconSizes(g, {16, 24, 32, 48}); };
    // Same glyphs as the menu sizes in reverse order, so the first entry is 48 pixels.
    const auto tool = [](const Glyph& g) { return IconSizes(g, {48, 32, 24, 16}); };
    out.push_back(Png(QStringLiteral("Images/start_315x510.png"), DrawStartPicture()));
    out.push_back(Ico(QStringLiteral("Images/Icons/Preference.ico"), menu(PreferenceGlyph)));
    out.push_back(Ico(QStringLiteral("Images/Icons/ExitDoor.ico"), menu(ExitDoorGlyph)));
    out.push_back(Ico(QStringLiteral("Images/Icons/Pause.ico"), menu(PauseGlyph)));
    out.push_back(Ico(QStringLiteral("Images/Icons/monitor_48x48.ico"), tool(MonitorGlyph)));
    out.push_back(Ico(QStringLiteral("Images/Icons/transfer_48x48.ico"), tool(TransferGlyph)));
    out.push_back(Ico(QStringLiteral("Images/Icons/calib_48x48.ico"), tool(CalibGlyph)));
    out.push_back(Ico(QStringLiteral("Images/Icons/config_48x48.ico"), tool(ConfigGlyph)));
    out.push_back(Ico(QStringLiteral("Images/Icons/maint_48x48.ico"), tool(MaintGlyph)));
    out.push_back(Ico(QStringLiteral("Images/Icons/Information.ico"), menu(InformationGlyph)));
    out.push_back(Ico(QStringLiteral("Images/Icons/BookGold.ico"), menu(BookGoldGlyph)));
    out.push_back(Ico(QStringLiteral("Images/Icons/Book.ico"), menu(BookGlyph)));

    // The grey LED is written twice, under Images/ and under Gadgets/.
    out.push_back(
        Ico(QStringLiteral("Images/led_quad_lightgrey_48x24.ico"), {DrawLed({}, false, true)}));
    out.push_back(
        Ico(QStringLiteral("Gadgets/led_quad_lightgrey_48x24.ico"), {DrawLed({}, false, true)}));
    // Each signal colour adds four files: a lit LED, a dark LED, a pressed button and a released
    // button, 16 files for the four colours.
    for (const NamedColour& c : kSignalColours) {
        const QString name = QString::fromLatin1(c.name);
        out.push_back(Ico(QStringLiteral("Gadgets/led_quad_%1_48x24.ico").arg(name),
                          {DrawLed(c.colour, true, false)}));
        out.push_back(Ico(QStringLiteral("Gadgets/led_quad_%1_dark_48x24.ico").arg(name),
                          {DrawLed(c.colour, false, false)}));
        out.push_back(Ico(QStringLiteral("Gadgets/button_round_%1_on_48.ico").arg(name),
                          {DrawRoundButton(c.colour, 1)}));
        out.push_back(Ico(QStringLiteral("Gadgets/button_round_%1_off_48.ico").arg(name),
                          {DrawRoundButton(c.colour, 0)}));
    }
    out.push_back(
        Ico(QStringLiteral("Gadgets/button_round_clear_48.ico"), {DrawRoundButton({}, 2)}));

    // Single 48-pixel icons: these ICO files carry no smaller sizes.
    out.push_back(Ico(QStringLiteral("Gadgets/transfer_f_48x48.ico"), {DrawIcon(48, ChipGlyph)}));
    out.push_back(
        Ico(QStringLiteral("Gadgets/transfer_p_48x48.ico"), {DrawIcon(48, ProjectGlyph)}));
    out.push_back(
        Ico(QStringLiteral("Gadgets/transfer_h_48x48.ico"), {DrawIcon(48, HardwareGlyph)}));
    out.push_back(
        Ico(QStringLiteral("Gadgets/transfer_c_48x48.ico"), {DrawIcon(48, CalibTransferGlyph)}));

    // Button pictures. Buttons may only name files inside Gadgets/, so their pictures live there.
    out.push_back({QStringLiteral("Gadgets/btn_blue_85x75.bmp"),
                   PictureFormat::Bmp,
                   {DrawRecordButton(false)},
                   0});
    out.push_back({QStringLiteral("Gadgets/btn_yellow_85x75.bmp"),
                   PictureFormat::Bmp,
                   {DrawRecordButton(true)},
                   0});
    out.push_back(
        Png(QStringLiteral("Gadgets/tool_monitor_645x90.png"), DrawToolButton(MonitorGlyph)));
    out.push_back(
        Png(QStringLiteral("Gadgets/tool_transfer_645x90.png"), DrawToolButton(TransferGlyph)));
    out.push_back(Png(QStringLiteral("Gadgets/tool_calib_645x90.png"), DrawToolButton(CalibGlyph)));
    out.push_back(Png(QStringLiteral("Gadgets/tool_maint_645x90.png"), DrawToolButton(MaintGlyph)));
    out.push_back(
        Png(QStringLiteral("Gadgets/tool_config_645x90.png"), DrawToolButton(ConfigGlyph)));
    out.push_back(
        Png(QStringLiteral("Gadgets/btn_150x30.png"), DrawPlainFace(150, 30, kBackground)));
    out.push_back(
        Png(QStringLiteral("Gadgets/btn_dialog_150x30.png"), DrawPlainFace(150, 30, kPanel)));
    out.push_back(
        Png(QStringLiteral("Gadgets/btn_200x30.png"), DrawPlainFace(200, 30, kBackground)));
    out.push_back(
        Png(QStringLiteral("Gadgets/btn_browse_35x25.png"), DrawPlainFace(35, 25, kBackground)));
    out.push_back(
        Png(QStringLiteral("Gadgets/btn_sensor_110x30.png"), DrawPlainFace(110, 30, kBackground)));
    out.push_back(Png(QStringLiteral("Gadgets/btn_transfer_170x40.png"),
                      DrawPlainFace(170, 40, kBackground)));
    // A plain square in the window colour, made opaque by converting to RGB32.
    out.push_back(Png(QStringLiteral("Gadgets/indicator_bg_48x48.png"),
                      Canvas(48, 48, kBackground).convertToFormat(QImage::Format_RGB32)));
    out.push_back(Ico(QStringLiteral("Gadgets/dot_green_14.ico"), {DrawDot(kGreen)}));
    out.push_back(Ico(QStringLiteral("Gadgets/dot_red_14.ico"), {DrawDot(kRed)}));
    out.push_back(
        Ico(QStringLiteral("Gadgets/arrow_download_32.ico"), {DrawTrayIcon(true, kGreen)}));
    out.push_back(Ico(QStringLiteral("Gadgets/arrow_upload_32.ico"),
                      {DrawTrayIcon(false, QColor(31, 111, 209))}));

    // Twelve frames each, all with a delay of 7 passed to the GIF writer as frameDelayCs.
    out.push_back({QStringLiteral("Images/Animationen/gif_download_green_32.gif"),
                   PictureFormat::Gif, TrayFrames(true, kGreen), 7});
    out.push_back({QStringLiteral("Images/Animationen/gif_upload_blue_32.gif"), PictureFormat::Gif,
                   TrayFrames(false, QColor(31, 111, 209)), 7});
    return out;
}

// An empty image list yields empty bytes, which WritePicture reports as an encoding failure. ICO
// uses every image. BMP and PNG use only the first image, and any format other than Bmp or Ico is
// saved as PNG.
QByteArray EncodePicture(const Picture& picture) {
    if (picture.images.empty())
        return {};
    if (picture.format == PictureFormat::Ico)
        return EncodeIco(picture.images);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    const char* format = picture.format == PictureFormat::Bmp ? "BMP" : "PNG";
    QImage img = picture.images.front();
    // Converting to RGB888 drops the alpha channel, so the BMP is stored with three bytes per
    // pixel.
    if (picture.format == PictureFormat::Bmp)
        img = img.convertToFormat(QImage::Format_RGB888);
    // A failed save also returns empty bytes rather than a partial buffer.
    if (!img.save(&buffer, format))
        return {};
    return bytes;
}

// Returns an empty string on success, including when nothing was written, and otherwise an error
// message. A file that is missing or cannot be opened skips the comparison. Comparing sizes first
// avoids reading a file whose length already differs.
QString WriteIfChanged(const QString& path, const QByteArray& bytes) {
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.size() == bytes.size() &&
        existing.readAll() == bytes)
        return {};
    // Closes the read handle before QSaveFile replaces the file at the same path.
    existing.close();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("cannot create the folder of ") + path;
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed write
    // leaves any previous file in place. A short write counts as a failure.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return QStringLiteral("cannot write ") + path;
    return {};
}

QString WritePicture(const QString& root, const Picture& picture) {
    // picture.path is relative with forward slashes and is joined to `root` with one '/'.
    const QString path = root + QLatin1Char('/') + picture.path;
    // GIF frames are encoded by WriteAnimatedGif into a file, not into memory, so the bytes have
    // to be read back before they can be compared.
    if (picture.format == PictureFormat::Gif) {
        if (!QDir().mkpath(QFileInfo(path).absolutePath()))
            return QStringLiteral("cannot create the folder of ") + path;
        // Encode to a scratch file first so that an unchanged animation keeps its time stamp.
        const QString scratch = path + QStringLiteral(".new");
        std::vector<GifFrame> frames;
        for (const QImage& img : picture.images)
            frames.push_back({img, picture.frameDelayCs});
        // Errors from the GIF writer are returned unchanged.
        const QString error = WriteAnimatedGif(scratch, frames);
        if (!error.isEmpty())
            return error;
        QFile f(scratch);
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read ") + scratch;
        const QByteArray bytes = f.readAll();
        f.close();
        // The scratch file is removed before the comparison, so only the final path is left
        // behind.
        QFile::remove(scratch);
        // Compares the fresh encoding against the existing animation, so an identical result
        // leaves the file and its time stamp untouched.
        return WriteIfChanged(path, bytes);
    }
    // Non-GIF pictures are encoded in memory and go straight to the same compare-then-write step.
    const QByteArray bytes = EncodePicture(picture);
    if (bytes.isEmpty())
        return QStringLiteral("cannot encode ") + picture.path;
    return WriteIfChanged(path, bytes);
}

}  // namespace bp::assetc
