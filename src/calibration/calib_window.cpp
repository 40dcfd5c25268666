/*
 * Builds the calibration window's widgets and keeps them in step with a CalibModel: buttons and
 * field edits call into the model, and the model's signals redraw the sensor, the grid rows, the
 * actual values and the connection-dependent download button. The constructor makes the station's
 * Connection tick handler the model's connection check and registers the model's tick as the
 * Calibration handler. shown() opens the model and attaches the Calibration handler; hidden()
 * attaches the Connection handler again. While renderSensor writes the grid count it sets
 * rendering_, so the spin box's change signal does not write back to the model.
 */
#include "calibration/calib_window.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

#include "app/main_window.h"
#include "calibration/calib_downup_window.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "station/station.h"
#include "station/window_ids.h"
#include "widgets/custom_button.h"

namespace bp {

namespace {

// Shared by every frame: the panel background and the caption bar colour.
const QColor kPanelColour(173, 193, 212);
const QColor kCaptionColour(0, 72, 142);

// A frame with its caption bar, as the other windows draw them.
QWidget* Frame(QWidget* parent, const QRect& geometry, const char* captionKey) {
    // The frame and its parts belong to the parent; the caption bar is 20 px high across the full
    // width, so content inside a frame starts at y 26 or lower.
    auto* frame = new QWidget(parent);
    frame->setGeometry(geometry);
    PaintBackground(frame, kPanelColour);
    auto* bar = new QWidget(frame);
    bar->setGeometry(0, 0, geometry.width(), 20);
    PaintBackground(bar, kCaptionColour);
    auto* caption = new QLabel(LookupText(QLatin1String(captionKey)), bar);
    caption->setGeometry(5, 0, geometry.width() - 10, 20);
    QPalette white = caption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    caption->setPalette(white);
    return frame;
}

// Text defaults to empty, for captions that renderSensor fills in per sensor type.
QLabel* Text(QWidget* parent, const QRect& geometry, const QString& text = QString()) {
    auto* label = new QLabel(text, parent);
    label->setGeometry(geometry);
    return label;
}

// A value field: sunken, white, right-aligned.
QLabel* ValueField(QWidget* parent, const QRect& geometry) {
    auto* label = Text(parent, geometry);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAutoFillBackground(true);
    QPalette p = label->palette();
    p.setColor(QPalette::Window, Qt::white);
    label->setPalette(p);
    return label;
}

// Any type other than way or temperature, none included, falls through to the mbar header.
const char* UnitKey(int type) {
    switch (type) {
        case kSensorWay:
            return "CalibScaleValuesUnit_mm";
        case kSensorTemperature:
            return "CalibScaleValuesUnit_grd";
        default:
            return "CalibScaleValuesUnit_mbar";
    }
}

// Follows the same mapping as UnitKey, for the value captions.
QString Suffix(int type) {
    switch (type) {
        case kSensorWay:
            return QStringLiteral(" [mm]");
        case kSensorTemperature:
            return QStringLiteral(" [\u00B0C]");
        default:
            return QStringLiteral(" [mbar]");
    }
}

// Pressure limits are shown as whole numbers; other types are divided by ten and passed to
// FixedText with 1, so 125 gives 12.5.
QString InputText(std::int32_t value, int type) {
    return type == kSensorPressure ? QString::number(value) : FixedText(value / 10.0, 1);
}

// Sensor n (1..6) is gadget kCalibSensor1 + n - 1.
constexpr int kSensorGadgets = 6;

}  // namespace

CalibWindow::CalibWindow(const ToolContext& context, CalibModel& model, QWidget* parent)
    : ToolWindow(kCalibWindow, LangKey("CalibTitle"), context, parent), model_(model) {
    // Button i selects sensor i + 1; the buttons stack 45 px apart from y 20.
    for (int i = 0; i < kSensorGadgets; ++i)
        addButton(gadget::kCalibSensor1 + i, [this, i] {
            selectSensor(i + 1);
        })->setGeometry(20, 20 + 45 * i, 110, 30);

    // Type of the sensor: shown, never chosen here.
    QWidget* config = Frame(this, QRect(150, 15, 230, 145), "CalibConfigCaption");
    // renderSensor checks types_[Type] for Type 0..3, so this order has to follow the Type
    // numbering.
    const char* typeKeys[4] = {"CalibConfigNotAvailable", "CalibConfigPressure_x1mbar",
                               "CalibConfigWay_x0_1mm", "CalibConfigTemperature_x0_1\u00B0C"};
    for (int t = 0; t < 4; ++t) {
        types_[t] = new QRadioButton(LookupText(QString::fromUtf8(typeKeys[t])), config);
        types_[t]->setGeometry(15, 28 + 28 * t, 205, 24);
        types_[t]->setEnabled(false);
        // Disabled, yet readable: the type is information, not a choice.
        QPalette p = types_[t]->palette();
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(40, 40, 40));
        p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(40, 40, 40));
        types_[t]->setPalette(p);
    }

    // The raw, scaled and calibrated captions stay empty here; renderSensor sets them by type.
    actualFrame_ = Frame(this, QRect(395, 15, 290, 145), "CalibActualValuesCaption");
    rawCaption_ = Text(actualFrame_, QRect(10, 28, 180, 24));
    raw_ = ValueField(actualFrame_, QRect(190, 28, 85, 24));
    scaledCaption_ = Text(actualFrame_, QRect(10, 56, 180, 24));
    scaled_ = ValueField(actualFrame_, QRect(190, 56, 85, 24));
    calibratedCaption_ = Text(actualFrame_, QRect(10, 84, 180, 24));
    calibrated_ = ValueField(actualFrame_, QRect(190, 84, 85, 24));
    calibrated_->setObjectName(QStringLiteral("calibratedValue"));
    // The calibrated field's unmarked palette; renderSensor starts from it each time before it
    // tints the field.
    valuePalette_ = calibrated_->palette();
    Text(actualFrame_, QRect(10, 112, 180, 24),
         LookupText(QStringLiteral("CalibActualValuesCurrentToSPS_mA")));
    current_ = ValueField(actualFrame_, QRect(190, 112, 85, 24));

    // Scale rows: 0 config min, 1 correction min, 2 config max, 3 correction max. Rows 0 and 2
    // come from the sensor record and from values, rows 1 and 3 only from values.
    scaleFrame_ = Frame(this, QRect(150, 175, 535, 165), "CalibScaleValuesCaption");
    voltHeader_ = Text(scaleFrame_, QRect(250, 26, 120, 22),
                       LookupText(QStringLiteral("CalibScaleValuesU_V")));
    voltHeader_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    unitHeader_ = Text(scaleFrame_, QRect(390, 26, 120, 22));
    unitHeader_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const char* limitKeys[4] = {"CalibScaleValuesConfigMin", "CalibScaleValuesCorrectionMin",
                                "CalibScaleValuesConfigMax", "CalibScaleValuesCorrectionMax"};
    for (int r = 0; r < 4; ++r) {
        const int y = 50 + 27 * r;
        Text(scaleFrame_, QRect(10, y, 230, 24), LookupText(QLatin1String(limitKeys[r])));
        scaleVolts_[r] = ValueField(scaleFrame_, QRect(250, y, 120, 24));
        scaleUnits_[r] = ValueField(scaleFrame_, QRect(390, y, 120, 24));
    }

    gridFrame_ = Frame(this, QRect(700, 15, 295, 470), "CalibGridPointsCaption");
    grid_ = new QCheckBox(LookupText(QStringLiteral("CalibGridPointsWithGridPoints")), gridFrame_);
    grid_->setGeometry(10, 28, 275, 24);
    // clicked comes only from the user, so renderSensor's setChecked does not call setGrid.
    connect(grid_, &QCheckBox::clicked, this, [this](bool on) { model_.setGrid(on); });
    auto* hints = Text(gridFrame_, QRect(10, 56, 275, 90),
                       LookupText(QStringLiteral("CalibGridPointsHints")));
    hints->setWordWrap(true);
    hints->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Text(gridFrame_, QRect(10, 152, 200, 24), LookupText(QStringLiteral("CalibGridPointsCount")));
    count_ = new QSpinBox(gridFrame_);
    count_->setGeometry(215, 152, 70, 24);
    count_->setRange(kMinGridPoints, kMaxGridPoints);
    count_->setObjectName(QStringLiteral("gridCount"));
    // valueChanged also fires on renderSensor's setValue; the rendering_ guard keeps that from
    // writing the sensor anew.
    connect(count_, &QSpinBox::valueChanged, this, [this](int n) {
        if (!rendering_)
            model_.setGridCount(n);
    });
    Text(gridFrame_, QRect(35, 186, 120, 22),
         LookupText(QStringLiteral("CalibGridPointsRealValues")));
    auto* scaleHeader = Text(gridFrame_, QRect(165, 186, 120, 22),
                             LookupText(QStringLiteral("CalibGridPointsScaledValues")));
    scaleHeader->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int j = 0; j < kGridPointCount; ++j) {
        const int y = 212 + 40 * j;
        Text(gridFrame_, QRect(10, y, 22, 26), QString::number(j + 1));
        auto* edit = new QLineEdit(gridFrame_);
        edit->setGeometry(35, y, 120, 26);
        edit->setAlignment(Qt::AlignRight);
        edit->setObjectName(QStringLiteral("realValue%1").arg(j + 1));
        // textEdited comes only from user typing, never from renderRows' setText. When the model
        // keeps a shorter text, the caret moves back by the dropped characters: typing "12a4" with
        // the caret at 3, kept as "124", puts it at 2, never below 0.
        connect(edit, &QLineEdit::textEdited, this, [this, j, edit](const QString& text) {
            const QString kept = model_.editRealValue(j, text);
            if (kept != text) {
                const int caret = edit->cursorPosition() - int(text.size() - kept.size());
                edit->setText(kept);
                edit->setCursorPosition(std::max(0, caret));
            }
        });
        real_[static_cast<std::size_t>(j)] = edit;
        scale_[static_cast<std::size_t>(j)] = ValueField(gridFrame_, QRect(165, y, 120, 26));
    }
    // The unmarked palette of the real-value fields, the base renderRows starts from for each row.
    fieldPalette_ = real_[0]->palette();

    auto* line = new QFrame(this);
    line->setGeometry(0, 490, kClientWidth, 5);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    int x = 20;
    // Left to right at 150 px plus a 12 px gap from x 20: adjust 20, defaults 182, down/up 344,
    // read 506. Return sits at the right edge, kClientWidth - 170, whatever x is.
    for (const auto& [g, run] : std::initializer_list<std::pair<int, std::function<void()>>>{
             {gadget::kCalibAdjust, [this] { adjust(); }},
             {gadget::kCalibDefaults, [this] { defaults(); }},
             {gadget::kCalibDownUp, [this] { openDownUp(); }},
             {gadget::kCalibRead, [this] { reread(); }},
             {gadget::kCalibReturn, [this] { closeWindow(); }}}) {
        ButtonCanvas* canvas = addButton(g, run);
        // The size of the records' button template; they load after the windows exist.
        const QSize size(150, 30);
        const int left = g == gadget::kCalibReturn ? kClientWidth - 20 - size.width() : x;
        canvas->setGeometry(left, 505, size.width(), size.height());
        x += size.width() + 12;
    }

    connect(&model_, &CalibModel::sensorChanged, this, &CalibWindow::renderSensor);
    connect(&model_, &CalibModel::rowsChanged, this, &CalibWindow::renderRows);
    connect(&model_, &CalibModel::valuesChanged, this, &CalibWindow::renderValues);
    connect(&model_, &CalibModel::connectedChanged, this, &CalibWindow::renderConnected);
    // Each calibration tick starts by running the Connection handler through the model.
    model_.setConnectionCheck([this] { station().ticks.runHandler(TickHandler::Connection); });
    station().ticks.setHandler(TickHandler::Calibration, [this] { model_.tick(); });
}

void CalibWindow::installShortcuts() {
    for (int g = gadget::kCalibSensor1; g < gadget::kCalibSensor1 + kSensorGadgets; ++g)
        installButtonShortcut(g);
    for (int g : {gadget::kCalibAdjust, gadget::kCalibDefaults, gadget::kCalibDownUp,
                  gadget::kCalibRead, gadget::kCalibReturn})
        installButtonShortcut(g);
}

// The model reads the calibration before the Calibration handler is attached; then the sensor and
// the download button are drawn.
void CalibWindow::shown() {
    model_.open();
    station().ticks.attach(TickHandler::Calibration);
    if (downUp_)
        downUp_->prepare();
    renderSensor();
    renderConnected(model_.connected());
}

// Hands the tick back to the Connection handler and stops the dialog's timer.
void CalibWindow::hidden() {
    station().ticks.attach(TickHandler::Connection);
    if (downUp_)
        downUp_->stopTimer();
}

// A sensor of type none hides both value frames; only pressure and way show the grid frame and the
// defaults button; temperature hides the volt column.
void CalibWindow::renderSensor() {
    rendering_ = true;
    const SensorRecord& s = model_.sensor();
    const int type = s.Type;
    buttons().RadioGroupSet(gadget::kCalibSensor1, kSensorGadgets,
                            gadget::kCalibSensor1 + model_.selectedSensor() - 1);
    // A Type outside 0..3 leaves the radio buttons as they were.
    if (type >= 0 && type < 4)
        types_[type]->setChecked(true);

    const bool available = type != kSensorNone;
    const bool gridType = type == kSensorPressure || type == kSensorWay;
    scaleFrame_->setVisible(available);
    actualFrame_->setVisible(available);
    gridFrame_->setVisible(gridType);
    if (ButtonCanvas* canvas = buttons().Canvas(gadget::kCalibDefaults))
        canvas->setVisible(gridType);
    buttons().Disable(gadget::kCalibDefaults, !model_.defaultsEnabled());
    const bool volts = type != kSensorTemperature;
    voltHeader_->setVisible(volts);
    for (QLabel* v : scaleVolts_)
        v->setVisible(volts);

    rawCaption_->setText(LookupText(type == kSensorTemperature
                                        ? QStringLiteral("CalibActualValuesRawValue_Ohm")
                                        : QStringLiteral("CalibActualValuesRawValue_V")));
    scaledCaption_->setText(LookupText(QStringLiteral("CalibActualValuesScaledValue")) +
                            Suffix(type));
    calibratedCaption_->setText(LookupText(QStringLiteral("CalibActualValuesCalibratedValue")) +
                                Suffix(type));
    unitHeader_->setText(LookupText(QLatin1String(UnitKey(type))));
    // OutputMin and OutputMax are divided by 1000 for volts: 2500 shows as 2.5.
    scaleVolts_[0]->setText(FixedText(s.OutputMin / 1000.0, 1));
    scaleVolts_[2]->setText(FixedText(s.OutputMax / 1000.0, 1));
    scaleUnits_[0]->setText(InputText(s.InputMin, type));
    scaleUnits_[2]->setText(InputText(s.InputMax, type));

    // The grid counts as on only for a grid type with WithGrid == 1; otherwise the count shows
    // kMinGridPoints and cannot be changed.
    const bool withGrid = gridType && s.WithGrid == 1;
    grid_->setChecked(withGrid);
    count_->setValue(withGrid ? s.GridPointsCount : kMinGridPoints);
    count_->setEnabled(withGrid);
    // Without a read of this sensor's values the fields are cleared, so values of the previous
    // sensor do not stay beside the new one.
    if (!model_.valuesValid()) {
        // No values of this sensor read yet: nothing of the previous one stays.
        for (QLabel* field : {raw_, scaled_, calibrated_, current_, scaleVolts_[1], scaleVolts_[3],
                              scaleUnits_[1], scaleUnits_[3]})
            field->clear();
    }
    calibrated_->setPalette(valuePalette_);
    // With grid points on, the calibrated value takes the marked colour.
    if (withGrid) {
        QPalette orange = valuePalette_;
        orange.setColor(QPalette::Window, kMarkedColour);
        calibrated_->setPalette(orange);
    }
    // Cleared before renderRows, which does not touch the spin box.
    rendering_ = false;
    renderRows();
}

void CalibWindow::renderRows() {
    const auto& rows = model_.rows();
    for (int j = 0; j < kGridPointCount; ++j) {
        const CalibRow& row = rows[static_cast<std::size_t>(j)];
        QLineEdit* edit = real_[static_cast<std::size_t>(j)];
        // Only differing text is set, so the caret of a field being typed in stays where it is.
        if (edit->text() != row.text)
            edit->setText(row.text);
        edit->setEnabled(row.enabled);
        QPalette p = fieldPalette_;
        // A marked row differs from the stored real value and is tinted with the marked colour.
        if (row.marked)
            p.setColor(QPalette::Base, kMarkedColour);
        edit->setPalette(p);
        scale_[static_cast<std::size_t>(j)]->setText(row.scaleText);
    }
    // The adjust button follows the model, which decides it from the marked rows.
    buttons().Disable(gadget::kCalibAdjust, !model_.adjustEnabled());
}

void CalibWindow::renderValues() {
    const CalibrationTexts& v = model_.values();
    raw_->setText(v.raw);
    scaled_->setText(v.scaled);
    calibrated_->setText(v.calibrated);
    current_->setText(v.current);
    scaleVolts_[0]->setText(v.outputMin);
    scaleVolts_[2]->setText(v.outputMax);
    scaleUnits_[0]->setText(v.inputMin);
    scaleUnits_[2]->setText(v.inputMax);
    // Correction fields are only written when the model has a text for them; otherwise the earlier
    // text, or renderSensor's clearing, stays.
    if (v.correctionMinSignal)
        scaleVolts_[1]->setText(*v.correctionMinSignal);
    if (v.correctionMaxSignal)
        scaleVolts_[3]->setText(*v.correctionMaxSignal);
    if (v.correctionMinPhysical)
        scaleUnits_[1]->setText(*v.correctionMinPhysical);
    if (v.correctionMaxPhysical)
        scaleUnits_[3]->setText(*v.correctionMaxPhysical);
    // Only the first gridRows scale fields are written, never beyond kGridPointCount.
    for (int j = 0; j < v.gridRows && j < kGridPointCount; ++j)
        scale_[static_cast<std::size_t>(j)]->setText(v.gridScale[static_cast<std::size_t>(j)]);
}

void CalibWindow::renderConnected(bool connected) {
    // Without a connection the download/upload dialog cannot be opened.
    buttons().Disable(gadget::kCalibDownUp, !connected);
}

void CalibWindow::selectSensor(int sensor) {
    // The sensor is drawn again whether or not the model switched, so the radio group returns to
    // the kept sensor when the user declined.
    model_.selectSensor(sensor, user());
    renderSensor();
}

void CalibWindow::adjust() {
    model_.adjust(user());
}

void CalibWindow::defaults() {
    model_.defaults(user());
    // Sets the main window caption back to the window title after the defaults.
    main().setCaption(QStringLiteral("CalibTitle"));
}

void CalibWindow::openDownUp() {
    if (downUp_)
        downUp_->open();
}

void CalibWindow::reread() {
    model_.reread(user());
}

void CalibWindow::closeWindow() {
    // The window stays open when the model reports that the user kept the changes.
    if (model_.close(user()))
        main().returnToMain();
}

// Brings the window back after the dialog, makes it the current window again and redraws the
// selected sensor.
void CalibWindow::returnFromDownUp() {
    show();
    raise();
    main().setCurrentWindow(kCalibWindow);
    main().setCaption(QStringLiteral("CalibTitle"));
    renderSensor();
}

}  // namespace bp
