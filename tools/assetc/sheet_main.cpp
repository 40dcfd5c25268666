// boxpilot-asset-sheet: a review page of the runtime tree. Every picture, and every button of
// the gadget reference file composed by the program's own button drawing in its normal, hover,
// pressed and disabled states, with the texts of one language.
#include "files/button_record.h"
#include "files/language.h"
#include "offscreen_tool.h"
#include "pictures.h"
#include "widgets/button_filters.h"
#include "widgets/custom_button.h"
#include "widgets/picture_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

#include <cstdio>
#include <vector>

namespace {

using namespace bp;

// One labelled picture on the sheet. Pictures from the runtime tree, the state icons and button
// rows all become cells, so one layout routine places them all.
struct Cell {
    QString label;
    QImage image;
};

// Prints the message with the tool's name to stderr and returns 1, so that main can return the
// call directly as its exit status.
int Fail(const QString& e) {
    std::fprintf(stderr, "boxpilot-asset-sheet: %s\n", qPrintable(e));
    return 1;
}

// Button names come from GadgetReferences.ref, in its order. Each .btn file that opens, parses and
// composes to a non-null picture gives one row of four states. Other buttons are skipped silently,
// and the label keeps the reference position, so skipped numbers show as gaps. If the reference
// file cannot be opened, the result is empty and only the heading appears.
std::vector<Cell> ButtonCells(const QString& runtime, const LanguageTable& texts) {
    std::vector<Cell> cells;
    const QString gadgets = runtime + QStringLiteral("/Gadgets");
    QFile ref(gadgets + QStringLiteral("/GadgetReferences.ref"));
    if (!ref.open(QIODevice::ReadOnly))
        return cells;
    // Captures the table by reference. Both stay alive for this whole function, so the composed
    // buttons show the chosen language's texts.
    const TextLookup lookup = [&texts](const QString& key) { return texts.lookup(key); };
    // One cache shared by every button of the sheet, not one per button.
    FontFitCache fonts;
    const std::vector<QString> names = ReferenceFileNames(ref.readAll());
    for (std::size_t number = 0; number < names.size(); ++number) {
        QFile btn(gadgets + QLatin1Char('/') + names[number] + QStringLiteral(".btn"));
        if (!btn.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = btn.readAll();
        const auto record =
            ParseButtonRecord(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size())));
        if (!record)
            continue;
        // Background and icon stay empty unless the record names a file for them.
        LoadedButton loaded{*record, {}, {}};
        if (!record->backgroundFile.isEmpty())
            loaded.background = LoadPicture(gadgets + QLatin1Char('/') + record->backgroundFile);
        if (!record->iconFile.isEmpty())
            loaded.icon = LoadPicture(gadgets + QLatin1Char('/') + record->iconFile);
        const QImage composed = ComposeButtonPicture(loaded, lookup, fonts);
        if (composed.isNull())
            continue;
        // The four states side by side: normal, hover, pressed, disabled.
        QImage row(composed.width() * 4 + 18, composed.height(), QImage::Format_RGB32);
        // Four states take three 6-pixel gaps, hence the extra 18. For a 100-pixel button the row
        // is 418 wide, with the states at x 0, 106, 212 and 318. The fill is the window
        // background, so the gaps show that colour.
        row.fill(QColor(0xBF, 0xD1, 0xE3));
        QPainter p(&row);
        for (int state = 0; state < 4; ++state)
            p.drawImage(state * (composed.width() + 6), 0,
                        ApplyStateFilters(composed, *record, state));
        // The painter is ended before the row is copied into the cell.
        p.end();
        // The label is the position in the reference file, two spaces, then the file's base name.
        cells.push_back({QStringLiteral("%1  %2").arg(number).arg(names[number]), row});
    }
    return cells;
}

}  // namespace

int main(int argc, char** argv) {
    bp::PrepareOffscreenTool();
    QGuiApplication app(argc, argv);
    // Drops the program's own name; exactly three arguments must remain.
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3)
        return Fail(QStringLiteral("usage: boxpilot-asset-sheet RUNTIME_DIR LANGUAGE OUT_PNG"));
    const QString runtime = args[0];
    LanguageTable texts;
    // A load result of zero is taken as no language and stops the tool.
    if (texts.load(runtime + QStringLiteral("/Languages/") + args[1] + QStringLiteral(".lng")) == 0)
        return Fail(QStringLiteral("no language ") + args[1]);

    std::vector<Cell> pictures;
    // Each picture of the list must be readable under the runtime folder. One unreadable file
    // fails the whole sheet instead of leaving a hole. For ICO and GIF the reader yields the first
    // image.
    for (const assetc::Picture& pic : assetc::AllPictures()) {
        QImageReader reader(runtime + QLatin1Char('/') + pic.path);
        QImage img = reader.read();
        if (img.isNull())
            return Fail(QStringLiteral("cannot read ") + pic.path);
        pictures.push_back({QFileInfo(pic.path).fileName(), img});
    }
    // State icons are drawn in memory, not read from the runtime folder.
    for (const auto& [name, img] : assetc::StateIcons())
        pictures.push_back({name, img});
    const std::vector<Cell> buttons = ButtonCells(runtime, texts);

    const int width = 1500;
    const int gap = 12;
    QFont labelFont(QStringLiteral("Liberation Sans"));
    labelFont.setPixelSize(11);
    const QFontMetrics fm(labelFont);
    struct Placed {
        const Cell* cell;
        QPoint at;
    };
    std::vector<Placed> placed;
    std::vector<std::pair<int, QString>> headings;
    int y = gap;
    // Writes the heading baseline 12 pixels down, reserves a 22-pixel band, then flows cells left
    // to right. A cell is as wide as the wider of its image and label. It wraps when it would pass
    // width − gap (1488), unless it already starts a row, so an over-wide cell still gets a row of
    // its own. For example, a cell of width 100 at x 1400 ends at 1500 and wraps. Each row is tall
    // enough for its tallest image plus 16 for the label.
    auto place = [&](const std::vector<Cell>& cells, const QString& heading) {
        headings.emplace_back(y + 12, heading);
        y += 22;
        int x = gap;
        int rowHeight = 0;
        for (const Cell& c : cells) {
            const int w = std::max(c.image.width(), fm.horizontalAdvance(c.label));
            if (x + w > width - gap && x > gap) {
                x = gap;
                y += rowHeight + gap;
                rowHeight = 0;
            }
            // Stores a pointer into `pictures` or `buttons`. Neither vector changes after placing,
            // so the pointers stay valid until drawing.
            placed.push_back({&c, QPoint(x, y)});
            x += w + gap;
            rowHeight = std::max(rowHeight, c.image.height() + 16);
        }
        y += rowHeight + gap;
    };
    place(pictures, QStringLiteral("Pictures"));
    place(buttons, QStringLiteral("Buttons, %1: normal, hover, pressed, disabled").arg(args[1]));

    // After both sections, y is the total height needed, including the final gap.
    QImage sheet(width, y, QImage::Format_RGB32);
    sheet.fill(QColor(0xBF, 0xD1, 0xE3));
    QPainter p(&sheet);
    p.setFont(labelFont);
    for (const auto& [hy, text] : headings) {
        p.setPen(QColor(0, 72, 142));
        p.drawText(gap, hy, text);
    }
    p.setPen(QColor(46, 74, 102));
    for (const Placed& pl : placed) {
        p.drawImage(pl.at, pl.cell->image);
        // The label baseline is 12 below the image, inside the 16 pixels reserved under each row.
        p.drawText(pl.at.x(), pl.at.y() + pl.cell->image.height() + 12, pl.cell->label);
    }
    p.end();
    // The output format follows the suffix of the given file name.
    return sheet.save(args[2]) ? 0 : Fail(QStringLiteral("cannot write ") + args[2]);
}
