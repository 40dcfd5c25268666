/*
 * Builds the TEDS window (data sheet, live monitor, editable grid, curve plot and button row) and
 * keeps it in step with a TedsModel. The model's recordChanged, gridChanged and statusChanged
 * signals drive renderRecord, renderGrid and renderStatus. Button clicks and cell edits are passed
 * back to the model. While the window is shown, a 500 ms timer calls supervisionTick. The download
 * question is a dialog that runs its own event loop. It stays visible with its progress bar during
 * the write until downloadFinished calls finish(). typedMark_ records which cells are being typed
 * in, so that redraws leave their text alone.
 */
#include "teds/teds_window.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/main_window.h"
#include "files/input_filter.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "station/station.h"
#include "station/window_ids.h"
#include "teds/teds_files.h"
#include "widgets/custom_button.h"
#include "widgets/gui_kit.h"
#include "widgets/line_edit_filter.h"

namespace bp {

namespace {

const QColor kPanelColour(173, 193, 212);
const QColor kCaptionColour(0, 72, 142);
// Text colours of the grid cells: changed against the chip, and the first pair that does not rise.
const QColor kEditedColour(0xFF, 0xCC, 0x00);
// Red is used both for the text of grid cells in the first non-rising pair and for the enlarged
// grid points on the plot.
const QColor kInvalidColour(0xFF, 0x00, 0x00);
// Plot colours: the chip's curve is drawn dashed in grey-blue, the edited curve solid in the
// caption blue, and the live reading in green.
const QColor kChipCurveColour(0x50, 0x60, 0x70);
const QColor kEditedCurveColour(0x00, 0x48, 0x8E);
const QColor kLiveColour(0x00, 0x90, 0x30);

// Indexed by the TedsHeader value, so the order must follow that enum. Each key is both the
// label's language key and part of the value field's object name. The array size is tied to
// kTedsHeaderCount, so a count mismatch is a compile error.
constexpr std::array<const char*, kTedsHeaderCount> kHeaderKeys = {
    "TedsManufacturerID", "TedsChipID",        "TedsManufacturingDate", "TedsSerial",
    "TedsElectricalUnit", "TedsElectricalMin", "TedsElectricalMax",     "TedsPhysicalUnit",
    "TedsPhysicalMin",    "TedsPhysicalMax",   "TedsCalibCount",        "TedsLastCalibDate",
    "TedsSignature",
};

// Language keys of the four column headings, in TedsColumn order.
constexpr std::array<const char*, 4> kColumnKeys = {
    "TedsGridPointsPhysicalValuesOld",
    "TedsGridPointsPhysicalValues",
    "TedsGridPointsElectricalValuesIdeal",
    "TedsGridPointsElectricalValues",
};

// Maps the cell column index c to its TedsColumn. cells_[r][c] and cells_[r][ColumnIndex(column)]
// only name the same cell because this order matches the enum's.
constexpr std::array<TedsColumn, 4> kColumns = {TedsColumn::OldPhysical, TedsColumn::Physical,
                                                TedsColumn::Ideal, TedsColumn::Electrical};

// Panel builds a coloured panel with a 20-pixel caption bar across its top. The caption label is
// handed back through the pointer so the caller can register it for translation. Contents must
// start below y = 20, which is why callers place them from y = 26.
QWidget* Panel(QWidget* parent, const QRect& geometry, QLabel** caption) {
    auto* p = new QWidget(parent);
    p->setGeometry(geometry);
    PaintBackground(p, kPanelColour);
    auto* bar = new QWidget(p);
    bar->setGeometry(0, 0, geometry.width(), 20);
    PaintBackground(bar, kCaptionColour);
    *caption = new QLabel(bar);
    (*caption)->setGeometry(5, 0, geometry.width() - 10, 20);
    // The caption text is white on the dark caption bar.
    QPalette white = (*caption)->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    (*caption)->setPalette(white);
    return p;
}

// A white, framed, right-aligned label used for every displayed value. The object name lets the
// field be found by name.
QLabel* ValueField(QWidget* parent, const QRect& geometry, const QString& name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(geometry);
    l->setFrameShape(QFrame::StyledPanel);
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::white);
    l->setPalette(p);
    l->setAlignment(Qt::AlignVCenter | Qt::AlignRight);
    return l;
}

// Returns early when the text colour is already right. renderGrid calls this for every cell on
// each redraw, and this skips a palette change that would alter nothing.
void SetTextColour(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    if (p.color(QPalette::Text) == colour)
        return;
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

// Normal, and any value not handled by the switch, is drawn in black.
QColor MarkColour(TedsMark mark) {
    switch (mark) {
        case TedsMark::Edited:
            return kEditedColour;
        case TedsMark::Invalid:
            return kInvalidColour;
        case TedsMark::Normal:
            break;
    }
    return Qt::black;
}

// Relies on the TedsColumn values being 0 to 3 in declaration order, the same order as kColumns
// and the cells_ columns.
int ColumnIndex(TedsColumn column) {
    return static_cast<int>(column);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TedsCurvePlot::TedsCurvePlot(const TedsModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("tedsPlot"));
}

// Draws the chip's curve and the edited curve on shared axes, scaled to the bounding box of both
// point sets. It then adds their grid points and the live reading.
void TedsCurvePlot::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Qt::white);
    // The left margin of 42 pixels holds the y labels. The bottom margin of 28 holds the x end
    // labels and the electrical unit below them.
    const QRectF area = QRectF(rect()).adjusted(42, 10, -10, -28);
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawRect(area);

    const std::vector<TedsCurvePoint> chip = model_.chipPoints();
    const std::vector<TedsCurvePoint> edited = model_.editedPoints();
    // With no points at all, only the empty frame is drawn.
    if (chip.empty() && edited.empty())
        return;
    // Bounds start inverted so that the first point sets them. Points from both curves count, so
    // both always fit.
    double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
    for (const auto* points : {&chip, &edited})
        for (const TedsCurvePoint& pt : *points) {
            x0 = std::min(x0, double(pt.electrical));
            x1 = std::max(x1, double(pt.electrical));
            y0 = std::min(y0, double(pt.physical));
            y1 = std::max(y1, double(pt.physical));
        }
    // A single point or a flat range would give zero width and a division by zero in map. Widening
    // by 1 avoids that: all physical values 50 gives a y range of 50 to 51. The negated test also
    // catches NaN.
    if (!(x1 > x0))
        x1 = x0 + 1;
    if (!(y1 > y0))
        y1 = y0 + 1;
    // Adds 4 % of the range on each side so end points do not sit on the frame: 0 to 10 becomes
    // -0.4 to 10.4.
    const double mx = (x1 - x0) * 0.04, my = (y1 - y0) * 0.04;
    x0 -= mx, x1 += mx, y0 -= my, y1 += my;
    auto map = [&](double x, double y) {
        return QPointF(area.left() + (x - x0) / (x1 - x0) * area.width(),
                       area.bottom() - (y - y0) / (y1 - y0) * area.height());
    };

    // Axis texts: the ranges' ends and the units.
    p.setPen(Qt::black);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    p.setFont(small);
    const TedsRecord& r = model_.record();
    // The end labels subtract the margin again, so they show the data's own ends (0.00 and 10.00
    // in the example above), not the padded ones.
    p.drawText(QRectF(area.left(), area.bottom() + 2, 80, 14), Qt::AlignLeft,
               QString::number(x0 + mx, 'f', 2));
    p.drawText(QRectF(area.right() - 80, area.bottom() + 2, 80, 14), Qt::AlignRight,
               QString::number(x1 - mx, 'f', 2));
    p.drawText(QRectF(area.left(), area.bottom() + 13, area.width(), 14), Qt::AlignHCenter,
               TedsElectricalUnitText(r.ElectricalUnit));
    p.drawText(QRectF(0, area.bottom() - 14, 40, 14), Qt::AlignRight,
               QString::number(y0 + my, 'f', 0));
    p.drawText(QRectF(0, area.top(), 40, 14), Qt::AlignRight, QString::number(y1 - my, 'f', 0));
    // The physical unit is written turned 90 degrees along the left edge. save and restore keep
    // the rotation from affecting the curves.
    p.save();
    p.translate(10, area.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-60, -8, 120, 14), Qt::AlignHCenter,
               LookupText(QString::fromLatin1(TedsPhysicalUnitKey(r.PhysicalUnit))));
    p.restore();

    // An empty point list gives an empty path, so nothing is drawn for it. The first point starts
    // the path and each later one extends it.
    auto polyline = [&](const std::vector<TedsCurvePoint>& points, const QColor& colour,
                        Qt::PenStyle style) {
        QPainterPath path;
        for (std::size_t i = 0; i < points.size(); ++i) {
            const QPointF q = map(points[i].electrical, points[i].physical);
            if (i == 0)
                path.moveTo(q);
            else
                path.lineTo(q);
        }
        p.setPen(QPen(colour, 1.5, style));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    polyline(chip, kChipCurveColour, Qt::DashLine);
    polyline(edited, kEditedCurveColour, Qt::SolidLine);

    // Grid points of the edited curve; the first pair that does not rise in red.
    const TedsGridCheck& check = model_.gridCheck();
    // The first and last curve points are skipped, and point i is taken as grid row i - 1. A bad
    // row marks the first member of the non-rising pair, so that row and the next are both drawn
    // red and larger. For example, electricalBadRow 2 reddens rows 2 and 3, which are points 3 and
    // 4.
    for (std::size_t i = 1; i + 1 < edited.size(); ++i) {
        const int row = int(i) - 1;
        const bool bad = (check.electricalBadRow >= 0 &&
                          (row == check.electricalBadRow || row == check.electricalBadRow + 1)) ||
                         (check.physicalBadRow >= 0 &&
                          (row == check.physicalBadRow || row == check.physicalBadRow + 1));
        p.setPen(QPen(bad ? kInvalidColour : kEditedCurveColour, 1.5));
        p.setBrush(bad ? kInvalidColour : QColor(Qt::white));
        p.drawEllipse(map(edited[i].electrical, edited[i].physical), bad ? 4.5 : 3.5,
                      bad ? 4.5 : 3.5);
    }
    // The chip's grid points are drawn as 4-pixel squares, skipping the end points in the same way
    // as the edited curve.
    for (std::size_t i = 1; i + 1 < chip.size(); ++i) {
        p.setPen(QPen(kChipCurveColour, 1));
        p.setBrush(kChipCurveColour);
        p.drawRect(QRectF(map(chip[i].electrical, chip[i].physical) - QPointF(2, 2), QSizeF(4, 4)));
    }

    // The live reading on the chip's curve.
    const TedsLiveValues& live = model_.live();
    // The live point is drawn only while the voltage field is enabled and the model has a physical
    // value. It is plotted against the live voltage.
    if (live.hasPhysical && model_.voltageEnabled()) {
        const QPointF q = map(live.volts, live.physical);
        // A reading off the scaled area (with one pixel of slack) is not drawn, rather than being
        // clipped at the frame.
        if (area.adjusted(-1, -1, 1, 1).contains(q)) {
            p.setPen(QPen(kLiveColour, 1, Qt::DotLine));
            p.drawLine(QPointF(q.x(), area.bottom()), q);
            p.setPen(QPen(kLiveColour, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(q, 6, 6);
        }
    }
}

// ---------------------------------------------------------------------------------------------

TedsDownloadDialog::TedsDownloadDialog(CustomButtons& buttons, QWidget* parent)
    : OverlayWindow(kTedsAskDownloadWindow, LangKey("TedsTitle"), parent), buttons_(buttons) {
    // Lays out five labelled rows 34 pixels apart starting at y = 40. The date editor and
    // signature line sit at y 142 and 176, the rows of the fourth and fifth labels.
    QLabel* caption = nullptr;
    QWidget* panel = Panel(this, QRect(245, 80, 525, 390), &caption);
    panel->setObjectName(QStringLiteral("panel"));
    keyed_.emplace_back(caption, "TedsAskDownloadCaption");
    const std::array<const char*, 5> keys = {
        "TedsAskDownloadManufacturerID", "TedsAskDownloadSerial", "TedsAskDownloadCalibCount",
        "TedsAskDownloadCalibDate", "TedsAskDownloadSignature"};
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto* l = new QLabel(panel);
        l->setGeometry(20, 40 + int(i) * 34, 250, 26);
        keyed_.emplace_back(l, keys[i]);
    }
    for (std::size_t i = 0; i < values_.size(); ++i)
        values_[i] = ValueField(panel, QRect(280, 40 + int(i) * 34, 220, 26),
                                QStringLiteral("downloadValue%1").arg(i));
    date_ = new QDateEdit(panel);
    date_->setObjectName(QStringLiteral("calibDate"));
    date_->setGeometry(280, 142, 220, 26);
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    date_->setCalendarPopup(true);
    // Day counts start on 1 January 1998 and end 65535 days later.
    date_->setMinimumDate(QDate(1998, 1, 1));
    date_->setMaximumDate(QDate(1998, 1, 1).addDays(0xFFFF));
    signature_ = new QLineEdit(panel);
    signature_->setObjectName(QStringLiteral("signature"));
    signature_->setGeometry(280, 176, 220, 26);
    // The signature accepts only the TEDS signature characters, up to three of them. Every change
    // re-checks whether Continue may be pressed.
    InstallCharacterFilter(signature_, QString::fromLatin1(kTedsSignatureCharacters));
    signature_->setMaxLength(3);
    connect(signature_, &QLineEdit::textChanged, this, [this] { updateContinue(); });
    auto* hints = new QLabel(panel);
    hints->setGeometry(20, 214, 485, 70);
    hints->setWordWrap(true);
    hints->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    keyed_.emplace_back(hints, "TedsAskDownloadHints");
    progress_ = new QProgressBar(panel);
    progress_->setObjectName(QStringLiteral("downloadProgress"));
    progress_->setGeometry(20, 292, 485, 20);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    progress_->hide();
    (new ButtonCanvas(buttons_, gadget::kTedsAskDownloadContinue, panel))
        ->setGeometry(95, 340, 150, 30);
    (new ButtonCanvas(buttons_, gadget::kTedsAskDownloadCancel, panel))
        ->setGeometry(280, 340, 150, 30);
    retranslate();
}

void TedsDownloadDialog::retranslate() {
    for (auto& [label, key] : keyed_)
        label->setText(LookupText(QString::fromLatin1(key)));
}

void TedsDownloadDialog::installShortcuts() {
    buttons_.InstallShortcut(this, gadget::kTedsAskDownloadContinue);
    buttons_.InstallShortcut(this, gadget::kTedsAskDownloadCancel);
}

// Continue is off while a write runs or while the signature is not valid. It is called on each
// keystroke and on each state change.
void TedsDownloadDialog::updateContinue() {
    buttons_.Disable(gadget::kTedsAskDownloadContinue,
                     writing_ || !ValidTedsSignature(signature_->text()));
}

// Resets the dialog for a fresh question: shows the values, clears the signature so each write
// needs it entered anew, and re-enables the inputs. The proposed date is shown as its UTC calendar
// day.
void TedsDownloadDialog::present(const TedsDownload& proposed, const QString& typeCode,
                                 std::int32_t serial) {
    values_[0]->setText(typeCode);
    values_[1]->setText(QString::number(serial));
    values_[2]->setText(QString::number(proposed.calibCount));
    date_->setDate(QDateTime::fromSecsSinceEpoch(proposed.calibDateSeconds, Qt::UTC).date());
    writing_ = false;
    signature_->clear();
    updateContinue();
    signature_->setEnabled(true);
    date_->setEnabled(true);
    progress_->hide();
    show();
    raise();
}

// Blocks in a local event loop until Continue or Cancel is clicked, or the dialog is destroyed. A
// second call while one is waiting returns nullopt at once.
std::optional<TedsDownload> TedsDownloadDialog::ask(const TedsDownload& proposed,
                                                    const QString& typeCode, std::int32_t serial) {
    if (running_)
        return std::nullopt;
    present(proposed, typeCode, serial);
    running_ = true;
    signature_->setFocus(Qt::OtherFocusReason);
    QEventLoop loop;
    int answer = 0;
    const QMetaObject::Connection clicked =
        connect(&buttons_, &CustomButtons::clicked, &loop, [&](int gadget) {
            // The answer == 0 test keeps the first click. A later click before the loop ends
            // cannot change the answer.
            if (gadget == gadget::kTedsAskDownloadContinue && answer == 0) {
                answer = 1;
                loop.exit(0);
            } else if (gadget == gadget::kTedsAskDownloadCancel && answer == 0) {
                answer = 2;
                loop.exit(0);
            }
        });
    const QMetaObject::Connection closing =
        connect(this, &QObject::destroyed, &loop, [&loop] { loop.exit(0); });
    loop.exec();
    disconnect(clicked);
    disconnect(closing);
    // Cleared only after both connections are gone, so a later ask starts with no stale handlers.
    running_ = false;
    if (answer != 1) {
        hide();
        return std::nullopt;
    }
    // The write runs with the dialog shown: its fields stay as confirmed, Continue is off.
    writing_ = true;
    updateContinue();
    signature_->setEnabled(false);
    date_->setEnabled(false);
    // Everything but the signature and the calibration date comes from the proposal unchanged.
    TedsDownload values = proposed;
    values.signature = signature_->text();
    // The chosen day is stored at noon UTC. Read back in any time zone within twelve hours of UTC,
    // it still falls on the same calendar day.
    values.calibDateSeconds = QDateTime(date_->date(), QTime(12, 0), Qt::UTC).toSecsSinceEpoch();
    return values;
}

// Undoes the writing state set by ask and hides the dialog. Called when the model reports that a
// read or write has ended.
void TedsDownloadDialog::finish() {
    writing_ = false;
    updateContinue();
    progress_->hide();
    signature_->setEnabled(true);
    date_->setEnabled(true);
    hide();
}

// ---------------------------------------------------------------------------------------------

TedsWindow::TedsWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(kTedsWindow, LangKey("TedsTitle"), context, parent),
      model_(context.station),
      today_([] { return QDateTime::currentSecsSinceEpoch(); }) {
    // build runs before dialog_ exists, so retranslate and the button guards test dialog_ for
    // null. The dialog has the window's parent as its parent, not this window.
    build();
    dialog_ = new TedsDownloadDialog(buttons(), parent);
    dialog_->hide();
    // The timer period is the 500 ms supervision cycle. Each timeout runs one tick.
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, &TedsWindow::tick);
    connect(&model_, &TedsModel::recordChanged, this, &TedsWindow::renderRecord);
    connect(&model_, &TedsModel::gridChanged, this, &TedsWindow::renderGrid);
    connect(&model_, &TedsModel::statusChanged, this, &TedsWindow::renderStatus);
    // When a read or write ends, the dialog is reset and hidden, and focus returns to this window.
    connect(&model_, &TedsModel::downloadFinished, this, [this] {
        if (dialog_)
            dialog_->finish();
        activateWindow();
    });
    // The box's port is gone: the program ends through its normal exit (which asks first).
    connect(
        &model_, &TedsModel::exitRequested, this, [this] { main().close(); }, Qt::QueuedConnection);
    // Draws the model's initial state before the first tick.
    renderRecord();
    renderStatus();
}

TedsWindow::~TedsWindow() = default;

void TedsWindow::build() {
    QLabel* caption = nullptr;

    // The data sheet.
    QWidget* sheet = Panel(this, QRect(10, 10, 315, 330), &caption);
    keyed_.emplace_back(caption, "TedsConfigCaption");
    // The narrow face keeps the longer German labels in one line.
    const std::optional<QFont> narrow =
        kit().fonts.has(105) ? std::optional<QFont>(kit().fonts.get(105)) : std::nullopt;
    for (int i = 0; i < kTedsHeaderCount; ++i) {
        auto* l = new QLabel(sheet);
        l->setGeometry(8, 26 + i * 23, 140, 21);
        if (narrow)
            l->setFont(*narrow);
        keyed_.emplace_back(l, kHeaderKeys[static_cast<std::size_t>(i)]);
        // Each header value field is named "header_" plus its key, so it can be found by the field
        // it shows.
        header_[static_cast<std::size_t>(i)] =
            ValueField(sheet, QRect(150, 26 + i * 23, 157, 21),
                       QStringLiteral("header_%1").arg(QLatin1String(kHeaderKeys[std::size_t(i)])));
    }

    // Live reading and link state.
    QWidget* live = Panel(this, QRect(10, 350, 315, 140), &caption);
    keyed_.emplace_back(caption, "TedsMonitorCaption");
    // row adds a label and a value field at height y and returns the field. A null key leaves the
    // label untranslated.
    auto row = [&](int y, const char* key, const char* name) {
        auto* l = new QLabel(live);
        l->setGeometry(8, y, 140, 21);
        if (narrow)
            l->setFont(*narrow);
        if (key)
            keyed_.emplace_back(l, key);
        return ValueField(live, QRect(150, y, 157, 21), QString::fromLatin1(name));
    };
    voltage_ = row(26, "TedsMonitorVoltage", "liveVoltage");
    current_ = row(50, "TedsMonitorCurrent", "liveCurrent");
    physical_ = row(74, "TedsMonitorPhysical", "livePhysical");
    connectionIcon_ = new QLabel(live);
    connectionIcon_->setGeometry(8, 104, 16, 16);
    connectionText_ = new QLabel(live);
    connectionText_->setObjectName(QStringLiteral("connectionText"));
    connectionText_->setGeometry(28, 101, 122, 21);
    chipIcon_ = new QLabel(live);
    chipIcon_->setGeometry(152, 104, 16, 16);
    chipText_ = new QLabel(live);
    chipText_->setObjectName(QStringLiteral("chipText"));
    chipText_->setGeometry(172, 101, 140, 21);
    if (narrow) {
        connectionText_->setFont(*narrow);
        chipText_->setFont(*narrow);
    }
    firmware_ = new QLabel(this);
    firmware_->setObjectName(QStringLiteral("firmwareText"));
    firmware_->setGeometry(10, 492, 315, 14);
    QFont small = firmware_->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    firmware_->setFont(small);

    // The grid.
    QWidget* grid = Panel(this, QRect(335, 10, 370, 480), &caption);
    keyed_.emplace_back(caption, "TedsGridPointsCaption");
    auto* countLabel = new QLabel(grid);
    countLabel->setGeometry(8, 26, 200, 24);
    keyed_.emplace_back(countLabel, "TedsGridPointsCount");
    count_ = new QSpinBox(grid);
    count_->setObjectName(QStringLiteral("pointCount"));
    count_->setGeometry(210, 26, 70, 24);
    // The point count runs from 0 (no grid points) to the grid's full size.
    count_->setRange(0, kTedsGridPoints);
    // renderGrid sets the spin box itself, which also emits valueChanged. The rendering_ guard
    // keeps such redraws from being sent back to the model as a user change.
    connect(count_, &QSpinBox::valueChanged, this, [this](int value) {
        if (!rendering_)
            model_.setGridCount(value);
    });
    auto* hints = new QLabel(grid);
    hints->setGeometry(8, 52, 354, 52);
    if (narrow)
        hints->setFont(*narrow);
    hints->setWordWrap(true);
    hints->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    keyed_.emplace_back(hints, "TedsGridPointsHints");
    constexpr int kCellX = 28, kCellW = 82, kCellH = 24;
    for (std::size_t c = 0; c < kColumnKeys.size(); ++c) {
        auto* l = new QLabel(grid);
        l->setGeometry(kCellX + int(c) * (kCellW + 2), 104, kCellW, 40);
        l->setWordWrap(true);
        if (narrow)
            l->setFont(*narrow);
        l->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        keyed_.emplace_back(l, kColumnKeys[c]);
    }
    for (int r = 0; r < kTedsGridPoints; ++r) {
        auto* number = new QLabel(QString::number(r + 1), grid);
        number->setGeometry(4, 146 + r * (kCellH + 3), 20, kCellH);
        number->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            auto* edit = new QLineEdit(grid);
            edit->setObjectName(QStringLiteral("cell_%1_%2").arg(r).arg(c));
            edit->setGeometry(kCellX + int(c) * (kCellW + 2), 146 + r * (kCellH + 3), kCellW,
                              kCellH);
            edit->setAlignment(Qt::AlignRight);
            const TedsColumn column = kColumns[c];
            // Only the Physical and Electrical columns are editable. They get the decimal filter,
            // the focus filter that selects the text on entry, and handlers for typing and
            // leaving. textEdited fires only for user input, never for setText.
            if (column == TedsColumn::Physical || column == TedsColumn::Electrical) {
                InstallCharacterFilter(edit, QString::fromLatin1(charset::kDecimal));
                edit->installEventFilter(this);
                connect(edit, &QLineEdit::textEdited, this,
                        [this, r, column] { cellTyped(r, column); });
                connect(edit, &QLineEdit::editingFinished, this,
                        [this, r, column] { cellLeft(r, column); });
            } else {
                // The old physical and ideal columns are computed. They can be neither edited nor
                // focused.
                edit->setReadOnly(true);
                edit->setFocusPolicy(Qt::NoFocus);
            }
            cells_[std::size_t(r)][c] = edit;
        }
    }
    auto* actLabel = new QLabel(grid);
    actLabel->setGeometry(8, 422, 250, 24);
    keyed_.emplace_back(actLabel, "TedsGridPointsActPhys");
    actPhys_ = ValueField(grid, QRect(262, 422, 100, 24), QStringLiteral("actualPhysical"));

    // The curve plot beside the grid.
    QWidget* plotPanel = Panel(this, QRect(715, 10, 290, 480), &caption);
    keyed_.emplace_back(caption, "TedsPlotCaption");
    plot_ = new TedsCurvePlot(model_, plotPanel);
    plot_->setGeometry(5, 25, 280, 300);
    auto* legend = new QLabel(plotPanel);
    legend->setObjectName(QStringLiteral("plotLegend"));
    legend->setGeometry(8, 330, 275, 140);
    legend->setWordWrap(true);
    legend->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    keyed_.emplace_back(legend, "TedsPlotLegend");

    // The buttons and the progress of a read.
    const std::array<std::pair<int, std::function<void()>>, 5> buttonsRow = {{
        {gadget::kTedsDefaults, [this] { model_.resetGrid(user()); }},
        {gadget::kTedsRead, [this] { model_.read(user()); }},
        {gadget::kTedsWrite, [this] { model_.write(user()); }},
        {gadget::kTedsLoad, [this] { model_.load(user()); }},
        {gadget::kTedsSave, [this] { model_.saveBackup(&user()); }},
    }};
    int x = 10;
    for (const auto& [gadgetNr, action] : buttonsRow) {
        // The window's Alt shortcuts stay live under the download question: nothing starts then.
        auto guarded = [this, run = action] {
            if ((!dialog_ || !dialog_->isVisible()) && !model_.sequenceRunning())
                run();
        };
        addButton(gadgetNr, guarded)->setGeometry(x, 512, 150, 30);
        x += 160;
    }
    // The read progress bar at the right end of the button row, registered as the window's
    // progress bar.
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("readProgress"));
    progress_->setGeometry(815, 517, 190, 20);
    progress_->setRange(0, 100);
    progress_->setTextVisible(false);
    setProgressBar(progress_);
    retranslate();
}

void TedsWindow::retranslate() {
    for (auto& [label, key] : keyed_)
        label->setText(LookupText(QString::fromLatin1(key)));
    if (dialog_)
        dialog_->retranslate();
}

// Returns null for a row outside the grid. The column is not range-checked.
QLineEdit* TedsWindow::cell(int row, TedsColumn column) const {
    if (row < 0 || row >= kTedsGridPoints)
        return nullptr;
    return cells_[std::size_t(row)][std::size_t(ColumnIndex(column))];
}

QLabel* TedsWindow::headerField(TedsHeader field) const {
    return header_[static_cast<std::size_t>(field)];
}

void TedsWindow::installShortcuts() {
    for (int g : {gadget::kTedsDefaults, gadget::kTedsRead, gadget::kTedsWrite, gadget::kTedsLoad,
                  gadget::kTedsSave})
        installButtonShortcut(g);
    if (dialog_)
        dialog_->installShortcuts();
}

void TedsWindow::shown() {
    // Entering the TEDS mode: cleared fields, buttons off until the box has been seen.
    model_.enterMode();
    timer_.start();
}

void TedsWindow::hidden() {
    timer_.stop();
}

void TedsWindow::tick() {
    model_.supervisionTick(user());
}

bool TedsWindow::mayExit() {
    return model_.mayExit(user());
}

// Handles only the TEDS download question and passes others to the base window. The menu is off
// while the dialog waits, and it is re-enabled whatever the answer.
bool TedsWindow::askDownloadQuestion(DownloadQuestion which) {
    if (which != DownloadQuestion::Teds || !dialog_)
        return ToolWindow::askDownloadQuestion(which);
    const TedsRecord& r = model_.record();
    main().setMenuEnabled(false);
    const std::optional<TedsDownload> values =
        dialog_->ask(model_.proposedDownload(today_()), TedsTypeCode(r), r.SerialNr);
    main().setMenuEnabled(true);
    // A cancelled question returns false, leaving the model's download values unchanged.
    if (!values)
        return false;
    model_.setDownload(*values);
    return true;
}

// While the download dialog is visible, a write's progress goes to the dialog's bar. repaint
// paints it at once rather than on a later pass of the event loop.
void TedsWindow::showProgress(int percent) {
    if (dialog_ && dialog_->isVisible()) {
        QProgressBar* bar = dialog_->progressBar();
        bar->setValue(percent);
        bar->setVisible(true);
        bar->repaint();
        return;
    }
    ToolWindow::showProgress(percent);
}

bool TedsWindow::eventFilter(QObject* watched, QEvent* event) {
    // Selecting is deferred with a zero-delay timer because the mouse press that gave focus would
    // otherwise place the caret and undo the selection.
    if (event->type() == QEvent::FocusIn) {
        // Entering a cell selects its whole text (after the click has placed the caret).
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    }
    return ToolWindow::eventFilter(watched, event);
}

// Order matters: the mark is set before the model is told. Any redraw the model sets off then sees
// the cell as being typed in and keeps its text. Afterwards the mark holds whether the text
// differs from the chip's value.
void TedsWindow::cellTyped(int row, TedsColumn column) {
    QLineEdit* edit = cell(row, column);
    // The cell counts as being typed in before the model hears of it: the redraw that the model
    // may set off keeps the text that is being typed.
    std::optional<bool>& mark = typedMark_[std::size_t(row)][std::size_t(ColumnIndex(column))];
    mark = false;
    const bool differs = model_.typed(row, column, edit->text());
    mark = differs;
    SetTextColour(edit, differs ? kEditedColour : QColor(Qt::black));
}

// Clearing the mark first lets renderGrid write the model's stored, limited value back into the
// cell.
void TedsWindow::cellLeft(int row, TedsColumn column) {
    typedMark_[std::size_t(row)][std::size_t(ColumnIndex(column))].reset();
    model_.leaveCell(row, column, cell(row, column)->text());
    // Leaving shows the limited value even when it did not change.
    renderGrid();
}

// A new record drops every typed mark, so all cells show the record's values again.
void TedsWindow::renderRecord() {
    for (int i = 0; i < kTedsHeaderCount; ++i)
        header_[std::size_t(i)]->setText(model_.headerText(static_cast<TedsHeader>(i)));
    for (auto& rowMarks : typedMark_)
        rowMarks.fill(std::nullopt);
    renderGrid();
}

// Redraws the point count, every cell's text, enabling and colour, the actual physical value, and
// the plot. rendering_ stays set throughout so the spin box change is not fed back.
void TedsWindow::renderGrid() {
    rendering_ = true;
    count_->setValue(model_.gridCount());
    SetTextColour(count_, MarkColour(model_.countMark()));
    for (int r = 0; r < kTedsGridPoints; ++r) {
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            const TedsColumn column = kColumns[c];
            QLineEdit* edit = cells_[std::size_t(r)][c];
            const std::optional<bool>& typedMark = typedMark_[std::size_t(r)][c];
            // A cell being typed in keeps its text until it is left.
            if (!typedMark)
                edit->setText(model_.cellText(r, column));
            const bool editable =
                column == TedsColumn::Physical || column == TedsColumn::Electrical;
            if (editable)
                edit->setEnabled(model_.cellEnabled(r, column));
            TedsMark mark = model_.cellMark(r, column);
            // A red Invalid mark always wins. Otherwise a cell being typed in shows its own typed
            // comparison instead of the model's mark.
            if (mark != TedsMark::Invalid && typedMark)
                mark = *typedMark ? TedsMark::Edited : TedsMark::Normal;
            SetTextColour(edit, MarkColour(mark));
        }
    }
    actPhys_->setText(model_.actualPhysicalText());
    plot_->update();
    rendering_ = false;
}

// Shows the connection and chip state, the live values, and which buttons are enabled. A chip
// counts only while connected. A firmware text of "-" is shown as empty.
void TedsWindow::renderStatus() {
    const TedsLinkState& s = model_.link();
    const bool connected = s.Connection == 1;
    const bool chip = connected && s.ChipPresent == 1;
    connectionText_->setText(
        LookupText(connected ? QStringLiteral("Connection_Ok") : QStringLiteral("No_Connection")));
    chipText_->setText(LookupText(!connected ? QStringLiteral("TEDs-Chip_not_present")
                                  : chip     ? QStringLiteral("TEDS-Chip_present")
                                             : QStringLiteral("TEDS-Chip_not_present")));
    connectionIcon_->setPixmap(kit().images.get(connected ? kImageStateOk : kImageStateNotOk));
    chipIcon_->setPixmap(kit().images.get(chip ? kImageStateOk : kImageStateNotOk));
    firmware_->setText(s.FirmwareText == QLatin1String("-") ? QString() : s.FirmwareText.trimmed());

    voltage_->setText(model_.voltageText());
    current_->setText(model_.currentText());
    physical_->setText(model_.livePhysicalText());
    voltage_->setEnabled(model_.voltageEnabled());
    current_->setEnabled(model_.currentEnabled());
    // The live physical field needs both a physical value and a connected chip.
    physical_->setEnabled(model_.live().hasPhysical && chip);

    const bool controls = model_.chipControlsEnabled();
    buttons().Disable(gadget::kTedsRead, !controls);
    buttons().Disable(gadget::kTedsSave, !controls || !model_.fieldsShown());
    buttons().Disable(gadget::kTedsDefaults, !controls || !model_.fieldsShown());
    buttons().Disable(gadget::kTedsWrite, !model_.writeEnabled());
    // Load is always enabled, since it needs neither box nor chip.
    buttons().Disable(gadget::kTedsLoad, false);
    count_->setEnabled(controls && model_.fieldsShown());
    // Ends with a grid redraw because a cell's enabling can change along with the link state.
    renderGrid();
}

}  // namespace bp
