/*
 * Implements the monitor's window: it builds a fixed layout of sensor rows, LED choices,
 * identification labels, indicator buttons and service-request lists, and it forwards every user
 * action to the MonitorModel it owns. The model calls back through the MonitorView methods here on
 * each tick, and those methods change widgets only where the shown value differs. shown()
 * retranslates and then opens the model; hidden() closes the trend panel before closing the model.
 * The trend panel covers the whole client area and plots either the model's live history or
 * samples read from a recording file. Force mode and recording state are cached in force_ and
 * recording_, and later captions and control enabling depend on them.
 */
#include "monitor/monitor_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <algorithm>

#include "app/main_window.h"
#include "app/standard_dialogs.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "monitor/recording_file.h"
#include "monitor/trend_view.h"
#include "station/station.h"
#include "station/window_ids.h"
#include "widgets/custom_button.h"
#include "widgets/gui_kit.h"

namespace bp {

namespace {

// Sensor-row backgrounds: green marks the rows of the sensor group being shown, and blue marks
// every other row.
const QColor kGroupBlue(0, 71, 142);
const QColor kGroupGreen(7, 159, 0);
const QColor kQuillFrame(100, 100, 100);

// Image slots of the LED icons. Lit icons take slots 19 to 22 and dark icons take slots 23 to 26,
// one per colour 1 to 4; for example, colour 3 lit gives 19 + 3 - 1 = 21.
constexpr int kLedNeutralSlot = 18;
constexpr int kLedLitSlot = 19;   // + colour - 1
constexpr int kLedDarkSlot = 23;  // + colour - 1

// Indexed by button number 0..3; the same index selects the colour name used in the indicator's
// icon file.
constexpr std::array<int, 4> kIndicatorGadgets{gadget::kMonitorButton1, gadget::kMonitorButton2,
                                               gadget::kMonitorButton3, gadget::kMonitorButton4};
constexpr std::array<const char*, 4> kIndicatorColours{"red", "green", "blue", "yellow"};
// Indexed by the LED code 0..3, which is also the radio button's id in its group and the code
// passed to writeLed.
constexpr std::array<const char*, 4> kLedChoiceKeys{"MonitorLedOff", "MonitorLedFlash2Hz",
                                                    "MonitorLedFlash1Hz", "MonitorLedOn"};
// Captions of the four identification rows; each row has an electronic column and an adapter
// column.
constexpr std::array<const char*, 4> kIdentityRows{"MonitorAdapterSpecification",
                                                   "MonitorAdapterID", "MonitorAdapterROMID",
                                                   "MonitorAdapterCycleCounterTotal"};
// Visible time of the trend's zoom steps, in ticks; 0 is the whole recording.
constexpr std::array<std::int64_t, 7> kZoomSpans{60 * 4,      2 * 60 * 4,  5 * 60 * 4, 10 * 60 * 4,
                                                 30 * 60 * 4, 60 * 60 * 4, 0};

// A QLabel paints its Window role only with autoFillBackground on, so the flag is needed for the
// colour to show; the white text stays readable on both group colours.
void SetBackground(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(p);
    label->setAutoFillBackground(true);
}

// The box's objectName is the same key as its title; callers also register the box in texts_ so
// that retranslate can set the title again.
QGroupBox* Section(QWidget* parent, const char* key, const QRect& at) {
    auto* box = new QGroupBox(LookupText(QString::fromLatin1(key)), parent);
    box->setObjectName(QString::fromLatin1(key));
    box->setGeometry(at);
    return box;
}

// The maximum length of 20 matches forceValue, which selects or places the caret up to position
// 20.
QLineEdit* ValueField(QWidget* parent, const QRect& at, bool readOnly) {
    auto* field = new QLineEdit(parent);
    field->setGeometry(at);
    field->setAlignment(Qt::AlignRight);
    field->setReadOnly(readOnly);
    field->setMaxLength(20);
    return field;
}

}  // namespace

QuillBarWidget::QuillBarWidget(QWidget* parent) : QWidget(parent) {}

// Repaints only on a real change, so ticks that bring the same bar cause no redraw.
void QuillBarWidget::setBar(const QuillBar& bar, bool shown) {
    if (bar == bar_ && shown == shown_)
        return;
    bar_ = bar;
    shown_ = shown;
    update();
}

// A hidden bar paints nothing, leaving the parent's background; a shown bar fills a white interior
// inside a 1-pixel inset and then draws the coloured length from the left.
void QuillBarWidget::paintEvent(QPaintEvent*) {
    if (!shown_)
        return;
    QPainter p(this);
    p.fillRect(rect().adjusted(1, 1, -1, -1), Qt::white);
    const QColor colour = bar_.colour == QuillColour::Amber   ? QColor(255, 210, 0)
                          : bar_.colour == QuillColour::Green ? QColor(0, 255, 0)
                                                              : QColor(0, 180, 255);
    if (bar_.length > 0)
        p.fillRect(QRect(1, 1, bar_.length, height() - 2), colour);
    p.setPen(kQuillFrame);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    // The switching levels: small triangles on the bar's upper and lower edges.
    p.setBrush(Qt::black);
    p.setPen(Qt::NoPen);
    for (const int mark : {bar_.lowerMark, bar_.upperMark}) {
        if (mark < 0)
            continue;
        // Offset by 1 because the bar's pixels start after the 1-pixel frame, so mark positions
        // are counted from the same origin as the length; negative marks are skipped as absent.
        const double x = 1 + mark;
        const QPointF topTri[3] = {{x - 4, 0}, {x + 4, 0}, {x, 6}};
        const QPointF bottomTri[3] = {
            {x - 4, double(height())}, {x + 4, double(height())}, {x, double(height()) - 6}};
        p.drawPolygon(topTri, 3);
        p.drawPolygon(bottomTri, 3);
    }
}

// The model is created from the station in the initializer list, so build() can already query it
// (for example, sensorPresent in showSensorGroup). The ticked signal drives the trend panel's
// scroll range.
MonitorWindow::MonitorWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(kMonitorWindow, "MonitorTitle", context, parent),
      model_(std::make_unique<MonitorModel>(context.station)) {
    setObjectName(QStringLiteral("monitor"));
    model_->setView(this);
    build();
    buildTrendPanel();
    connect(model_.get(), &MonitorModel::ticked, this, &MonitorWindow::trendTicked);
}

// Clears the model's view pointer before model_ is destroyed with the other members, so the model
// no longer points at this window while it is torn down.
MonitorWindow::~MonitorWindow() {
    model_->setView(nullptr);
}

// Every translatable widget is paired with its language key in texts_, and retranslate walks that
// list later. Unit labels start as "mbar" until the model sends showUnits.
void MonitorWindow::build() {
    const auto text = [this](QWidget* w, const char* key) { texts_.emplace_back(w, key); };

    // Measurements.
    QGroupBox* measure = Section(this, "MonitorMeasurements", QRect(10, 5, 585, 250));
    text(measure, "MonitorMeasurements");
    const std::array<std::pair<const char*, QRect>, 3> heads{
        {{"MonitorRaw", QRect(110, 20, 80, 18)},
         {"MonitorCalibrated", QRect(195, 20, 95, 18)},
         {"MonitorPinole", QRect(345, 20, 225, 18)}}};
    for (const auto& [key, at] : heads) {
        auto* head = new QLabel(LookupText(QString::fromLatin1(key)), measure);
        head->setGeometry(at);
        head->setAlignment(Qt::AlignCenter);
        text(head, key);
    }
    static constexpr std::array<const char*, kSensorCount> kSensorKeys{
        "MonitorSensor1", "MonitorSensor2", "MonitorSensor3",
        "MonitorSensor4", "MonitorSensor5", "MonitorSensor6"};
    // Rows are 34 pixels apart starting at y 42, so the sixth sensor sits at 42 + 5 × 34 = 212.
    for (int s = 0; s < kSensorCount; ++s) {
        const int y = 42 + 34 * s;
        const auto i = std::size_t(s);
        name_[i] = new QLabel(LookupText(QString::fromLatin1(kSensorKeys[i])), measure);
        name_[i]->setGeometry(10, y, 95, 26);
        name_[i]->setIndent(6);
        text(name_[i], kSensorKeys[i]);
        // Raw fields only display values and take no focus. Calibrated fields accept typing, and
        // the event filter turns Enter into a forced write.
        raw_[i] = ValueField(measure, QRect(110, y, 80, 26), true);
        raw_[i]->setFocusPolicy(Qt::NoFocus);
        calibrated_[i] = ValueField(measure, QRect(195, y, 95, 26), false);
        calibrated_[i]->setObjectName(QStringLiteral("calibrated%1").arg(s + 1));
        calibrated_[i]->installEventFilter(this);
        unit_[i] = new QLabel(QStringLiteral("mbar"), measure);
        unit_[i]->setGeometry(295, y, 45, 26);
        unit_[i]->setAlignment(Qt::AlignCenter);
        quill_[i] = new QuillBarWidget(measure);
        quill_[i]->setGeometry(345, y + 2, 225, 22);
    }

    // LEDs.
    QGroupBox* leds = Section(this, "MonitorLeds", QRect(10, 260, 585, 165));
    text(leds, "MonitorLeds");
    // Each LED row holds four exclusive radio buttons whose ids are the codes 0..3, so idClicked
    // hands the chosen code straight to writeLed.
    for (int k = 0; k < kLedCount; ++k) {
        const int y = 24 + 34 * k;
        const auto i = std::size_t(k);
        ledIcons_[i] = new QLabel(leds);
        ledIcons_[i]->setGeometry(12, y, 48, 24);
        ledIcons_[i]->setPixmap(kit().images.get(kLedNeutralSlot));
        ledGroups_[i] = new QButtonGroup(this);
        for (int code = 0; code < 4; ++code) {
            auto* choice = new QRadioButton(
                LookupText(QString::fromLatin1(kLedChoiceKeys[std::size_t(code)])), leds);
            choice->setGeometry(75 + 125 * code, y, 120, 24);
            choice->setObjectName(QStringLiteral("led%1_%2").arg(k + 1).arg(code));
            text(choice, kLedChoiceKeys[std::size_t(code)]);
            ledGroups_[i]->addButton(choice, code);
        }
        // idClicked is emitted only by user clicks, not by setChecked, so showLedChoice mirroring
        // the adapter's state never triggers a write back.
        connect(ledGroups_[i], &QButtonGroup::idClicked, this,
                [this, k](int code) { model_->writeLed(k, code); });
    }

    // Identification.
    QGroupBox* adapter = Section(this, "MonitorAdapterCaption", QRect(10, 430, 585, 115));
    text(adapter, "MonitorAdapterCaption");
    for (int c = 0; c < 2; ++c) {
        const char* key = c == 0 ? "MonitorAdapterElectronic" : "MonitorAdapterAdapter";
        auto* head = new QLabel(LookupText(QString::fromLatin1(key)), adapter);
        head->setGeometry(190 + 195 * c, 16, 185, 18);
        text(head, key);
    }
    // identity_ is laid out row by row with two columns, index row × 2 + column, giving eight
    // labels in the order showIdentity fills them.
    for (int r = 0; r < 4; ++r) {
        auto* row =
            new QLabel(LookupText(QString::fromLatin1(kIdentityRows[std::size_t(r)])), adapter);
        row->setGeometry(10, 36 + 19 * r, 175, 18);
        text(row, kIdentityRows[std::size_t(r)]);
        for (int c = 0; c < 2; ++c) {
            auto* value = new QLabel(adapter);
            value->setGeometry(190 + 195 * c, 36 + 19 * r, 185, 18);
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            identity_[std::size_t(r * 2 + c)] = value;
        }
    }

    // Buttons.
    QGroupBox* buttonBox = Section(this, "MonitorButtons", QRect(605, 5, 400, 85));
    text(buttonBox, "MonitorButtons");
    // Clicking an indicator asks the model to toggle that button; whether it is usable is decided
    // later by updateForceControls.
    for (int k = 0; k < kButtonCount; ++k) {
        ButtonCanvas* indicator = addButton(
            kIndicatorGadgets[std::size_t(k)], [this, k] { model_->toggleButton(k); }, buttonBox);
        indicator->setGeometry(20 + 95 * k, 25, 48, 48);
        auto* label = new QLabel(QString::number(k + 1), buttonBox);
        label->setGeometry(72 + 95 * k, 40, 20, 18);
        buttonLabels_[std::size_t(k)] = label;
    }

    // Cycle counter and sensor group.
    QGroupBox* cycles = Section(this, "MonitorCyclesCaption", QRect(605, 95, 400, 90));
    text(cycles, "MonitorCyclesCaption");
    addButton(
        gadget::kMonitorCycleCount, [this] { model_->pulseCycleCounter(); }, cycles)
        ->setGeometry(15, 22, 200, 30);
    // The pulse lamp's colour comes from its palette in showCyclePulse, so it needs
    // autoFillBackground to be visible.
    pulse_ = new QLabel(cycles);
    pulse_->setGeometry(225, 28, 18, 18);
    pulse_->setAutoFillBackground(true);
    addButton(
        gadget::kMonitorSensorGroup, [this] { model_->toggleSensorGroup(); }, cycles)
        ->setGeometry(15, 55, 200, 30);

    // Service requests; the box leaves room below it for the two-line captions of the buttons.
    QGroupBox* status = Section(this, "MonitorStatusCaption", QRect(605, 190, 400, 78));
    text(status, "MonitorStatusCaption");
    // QComboBox::activated fires only for user choices, so programmatic index changes in
    // showServiceRequests and retranslate write nothing to the adapter.
    for (int w = 0; w < 2; ++w) {
        const char* key = w == 0 ? "MonitorStatusServReq1" : "MonitorStatusServReq2";
        auto* label = new QLabel(LookupText(QString::fromLatin1(key)), status);
        label->setGeometry(15, 22 + 27 * w, 170, 24);
        text(label, key);
        auto* list = new QComboBox(status);
        list->setGeometry(190, 22 + 27 * w, 195, 24);
        list->setObjectName(QString::fromLatin1(key));
        (w == 0 ? sr1_ : sr2_) = list;
        connect(list, &QComboBox::activated, this, [this, w](int entry) {
            if (w == 0)
                model_->writeServiceRequest1(entry);
            else
                model_->writeServiceRequest2(entry);
        });
    }

    // Actions.
    // Two lines at most: the captions are longer in some languages.
    recordCaption_ = new QLabel(this);
    recordCaption_->setGeometry(605, 270, 125, 38);
    recordCaption_->setWordWrap(true);
    recordCaption_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // The return value is ignored here: a start that fails is reported through
    // recordingNotStarted.
    addButton(gadget::kMonitorRecord, [this] {
        model_->toggleRecording();
    })->setGeometry(605, 310, 85, 75);
    elapsed_ = new QLineEdit(this);
    elapsed_->setObjectName(QStringLiteral("elapsed"));
    elapsed_->setGeometry(605, 392, 110, 24);
    elapsed_->setReadOnly(true);
    elapsed_->setFocusPolicy(Qt::NoFocus);
    forceCaption_ = new QLabel(this);
    forceCaption_->setGeometry(740, 270, 125, 38);
    forceCaption_->setWordWrap(true);
    forceCaption_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // Switching off takes effect at once, while switching on goes through confirmForce; if
    // confirmForce refuses, the model changes nothing.
    addButton(gadget::kMonitorForce, [this] {
        if (model_->forceMode())
            model_->setForceMode(false);
        else
            model_->setForceMode(true, [this] { return confirmForce(); });
    })->setGeometry(740, 310, 85, 75);
    // The trend button has a separate QShortcut so that its Alt key opens the panel at once;
    // retranslate assigns the key.
    trendButton_ = new QPushButton(this);
    trendButton_->setObjectName(QStringLiteral("trend"));
    trendButton_->setGeometry(870, 310, 135, 30);
    connect(trendButton_, &QPushButton::clicked, this, &MonitorWindow::showTrend);
    trendShortcut_ = new QShortcut(this);
    connect(trendShortcut_, &QShortcut::activated, this, &MonitorWindow::showTrend);
    addButton(gadget::kMonitorReturn, [this] {
        main().returnToMain();
    })->setGeometry(855, 505, 150, 30);

    // The force-mode question.
    DialogLayout layout{kAskForceWindow,
                        LangKey("AskForceTitle"),
                        260,
                        140,
                        LangKey("AskForceCaptionTxt"),
                        5,
                        nullptr,
                        Qt::AlignLeft | Qt::AlignTop,
                        {{gadget::kAskForceOk, 20, 1}, {gadget::kAskForceCancel, 290, 0}}};
    // The force question is parented to the main client area and kept hidden until confirmForce
    // runs it.
    forceDialog_ = new DialogWindow(buttons(), layout, main().clientArea());
    forceDialog_->hide();
    // Room for the hints and the warning: a taller panel, the buttons at its foot.
    forceDialog_->panel()->resize(460, 250);
    forceDialog_->textLabel()->setGeometry(20, 40, 420, 150);
    for (auto* canvas : forceDialog_->panel()->findChildren<ButtonCanvas*>())
        canvas->move(canvas->x(), 205);

    // Captions are set first, and then the window starts in a neutral state: force off, not
    // recording, and group display 0, so all rows are blue and the calibrated fields are disabled
    // until the model reports.
    retranslate();
    showForce(false);
    showRecording(false);
    showSensorGroup(0);
}

// Dispatches by widget type; QGroupBox is tested first because its caption is a title rather than
// text.
void MonitorWindow::retranslate() {
    for (const auto& [widget, key] : texts_) {
        const QString t = LookupText(QString::fromLatin1(key));
        if (auto* box = qobject_cast<QGroupBox*>(widget))
            box->setTitle(t);
        else if (auto* label = qobject_cast<QLabel*>(widget))
            label->setText(t);
        else if (auto* radio = qobject_cast<QRadioButton*>(widget))
            radio->setText(t);
    }
    // Clearing a combo box resets its index to -1, so both selections are saved and restored
    // around the rebuild; a saved -1 stays unselected.
    const int e1 = sr1_->currentIndex(), e2 = sr2_->currentIndex();
    sr1_->clear();
    for (const char* key : ServiceRequest1Keys())
        sr1_->addItem(LookupText(QString::fromLatin1(key)));
    sr2_->clear();
    for (const char* key : ServiceRequest2Keys())
        sr2_->addItem(LookupText(QString::fromLatin1(key)));
    sr1_->setCurrentIndex(e1);
    sr2_->setCurrentIndex(e2);
    recordCaption_->setText(LookupText(recording_ ? QStringLiteral("MonitorRecordStop")
                                                  : QStringLiteral("MonitorRecordStart")));
    forceCaption_->setText(LookupText(force_ ? QStringLiteral("MonitorForceDisable")
                                             : QStringLiteral("MonitorForceEnable")));
    // The trend's Alt shortcut opens it at once (a button's own mnemonic clicks with a delay).
    const CaptionText trend = StripMnemonic(LookupText(QStringLiteral("MonitorTrend")));
    trendButton_->setText(trend.text);
    trendShortcut_->setKey(trend.letter.isNull()
                               ? QKeySequence()
                               : QKeySequence(QStringLiteral("Alt+") + trend.letter.toUpper()));
    // The dialog text is the hints and the warning separated by a blank line, set only once the
    // dialog exists.
    if (forceDialog_)
        forceDialog_->setText(LookupText(QStringLiteral("AskForceHints")) + QStringLiteral("\n\n") +
                              LookupText(QStringLiteral("AskForceWarning")));
}

QLabel* MonitorWindow::identityField(int row, int column) const {
    return identity_[std::size_t(row * 2 + column)];
}

// A set askForce_ hook answers in place of the dialog. Without either, the answer is no, so force
// mode stays off; from the dialog, only a result of 1 counts as yes.
bool MonitorWindow::confirmForce() {
    if (askForce_)
        return askForce_();
    if (!forceDialog_)
        return false;
    return main().runDialogWindow(forceDialog_, windowId()) == 1;
}

// Retranslates before opening, because opening runs a tick at once and the texts should already be
// in the current language.
void MonitorWindow::shown() {
    retranslate();
    model_->open();
}

// The trend panel is closed first, releasing any loaded recording, before the model stops
// recording and force mode.
void MonitorWindow::hidden() {
    closeTrend();
    model_->close();
}

// Return or Enter in a calibrated field is consumed here (true), so it forces the value instead of
// reaching the line edit or a default button. All other events go to the base filter.
bool MonitorWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            std::find(calibrated_.begin(), calibrated_.end(), watched) != calibrated_.end()) {
            forceValue(static_cast<QLineEdit*>(watched));
            return true;
        }
    }
    return ToolWindow::eventFilter(watched, event);
}

// When the focus widget is not a QLineEdit the cast gives null, and forceValue then does nothing.
void MonitorWindow::forceFocusedValue() {
    forceValue(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
}

// The field's position in calibrated_ is the sensor index. When the model reports nothing done,
// the typed text is left as it is. Otherwise the field shows the model's text, with all of it
// selected if the write was echoed or with the caret at the end if not.
void MonitorWindow::forceValue(QLineEdit* field) {
    const auto it = std::find(calibrated_.begin(), calibrated_.end(), field);
    if (field == nullptr || it == calibrated_.end())
        return;
    const int sensor = int(it - calibrated_.begin());
    const ForcedValue result = model_->forceSensorValue(sensor, (*it)->text());
    if (!result.done)
        return;
    (*it)->setText(result.text);
    if (result.selectText) {
        (*it)->setSelection(0, 20);
    } else {
        (*it)->deselect();
        (*it)->setCursorPosition(20);
    }
}

// Eight values in row-major order: device and type, the two ids, the two ROM ids, and then an
// empty electronic cell beside the total cycle count.
void MonitorWindow::showIdentity(const MonitorIdentity& id) {
    const std::array<QString, 8> values{
        id.device,          id.type,         id.electronicId, id.adapterId,
        id.electronicRomId, id.adapterRomId, QString(),       id.cyclesTotal};
    for (std::size_t i = 0; i < values.size(); ++i)
        identity_[i]->setText(values[i]);
}

// Text is set only when it differs, because setText would reset the caret and selection of a field
// being edited, and unchanged ticks would repaint for nothing.
void MonitorWindow::showSensor(int sensor, const QString& raw, const QString& calibrated) {
    const auto i = std::size_t(sensor);
    if (raw_[i]->text() != raw)
        raw_[i]->setText(raw);
    if (calibrated_[i]->text() != calibrated)
        calibrated_[i]->setText(calibrated);
}

// At most one bar is shown, the one for `sensor`, computed for that widget's width. The other bars
// keep their last bar but are hidden, and sensor -1 hides them all.
void MonitorWindow::showQuill(int sensor, const LiveSensor& values, int quillLower,
                              int quillUpper) {
    for (int s = 0; s < kSensorCount; ++s) {
        QuillBarWidget* bar = quill_[std::size_t(s)];
        if (s == sensor)
            bar->setBar(ComputeQuillBar(values, quillLower, quillUpper, bar->width()), true);
        else
            bar->setBar(bar->bar(), false);
    }
}

void MonitorWindow::showUnits(const std::array<QString, kSensorCount>& units) {
    for (int s = 0; s < kSensorCount; ++s)
        unit_[std::size_t(s)]->setText(units[std::size_t(s)]);
}

// The canvas's "icon" property remembers the current file, so ReplaceIcon runs only when the file
// changes; a missing canvas is skipped.
void MonitorWindow::showButton(int button, ButtonIndicator state) {
    const QString colour = QString::fromLatin1(kIndicatorColours[std::size_t(button)]);
    const QString file = state == ButtonIndicator::Clear
                             ? QStringLiteral("button_round_clear_48.ico")
                         : state == ButtonIndicator::Pressed
                             ? QStringLiteral("button_round_%1_on_48.ico").arg(colour)
                             : QStringLiteral("button_round_%1_off_48.ico").arg(colour);
    ButtonCanvas* canvas = buttons().Canvas(kIndicatorGadgets[std::size_t(button)]);
    if (canvas && canvas->property("icon").toString() != file) {
        canvas->setProperty("icon", file);
        buttons().ReplaceIcon(kIndicatorGadgets[std::size_t(button)], file);
    }
}

// Mode 1 marks sensors 0 to 2 green, mode 2 marks sensors 3 to 5, and mode 0 marks none.
// Calibrated fields are enabled only while a group is displayed and the sensor is present, and
// they are editable only in force mode.
void MonitorWindow::showSensorGroup(int mode) {
    groupMode_ = mode;
    for (int s = 0; s < kSensorCount; ++s) {
        const auto i = std::size_t(s);
        const bool inGroup = (mode == 1 && s < 3) || (mode == 2 && s >= 3);
        const QColor colour = inGroup ? kGroupGreen : kGroupBlue;
        SetBackground(name_[i], colour);
        SetBackground(unit_[i], colour);
        calibrated_[i]->setEnabled(mode != 0 && model_->sensorPresent(s));
        // Typing is for force mode; otherwise the field only shows the value.
        calibrated_[i]->setReadOnly(!force_);
    }
}

// Green while the pulse is on, grey otherwise.
void MonitorWindow::showCyclePulse(bool on) {
    QPalette p = pulse_->palette();
    p.setColor(QPalette::Window, on ? QColor(0, 255, 0) : QColor(150, 150, 150));
    pulse_->setPalette(p);
}

// The model gives the LED colour as 1 to 4. Any other colour, or a Neutral icon, shows the neutral
// slot; for example, colour 2 dark gives 23 + 1 = 24.
void MonitorWindow::showLedIcon(int led, LedIcon icon) {
    int slot = kLedNeutralSlot;
    const int colour = model_->ledColour(led);
    if (icon != LedIcon::Neutral && colour >= 1 && colour <= 4)
        slot = (icon == LedIcon::Lit ? kLedLitSlot : kLedDarkSlot) + colour - 1;
    ledIcons_[std::size_t(led)]->setPixmap(kit().images.get(slot));
}

// An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for that one
// change when code is negative. A code with no button (group->button returns null) leaves the
// group untouched.
void MonitorWindow::showLedChoice(int led, int code) {
    QButtonGroup* group = ledGroups_[std::size_t(led)];
    if (code < 0) {
        if (QAbstractButton* checked = group->checkedButton()) {
            group->setExclusive(false);
            checked->setChecked(false);
            group->setExclusive(true);
        }
        return;
    }
    if (QAbstractButton* b = group->button(code))
        b->setChecked(true);
}

// Index -1 leaves a list showing no entry; comparing first avoids resetting a list that already
// matches.
void MonitorWindow::showServiceRequests(int entry1, int entry2) {
    if (sr1_->currentIndex() != entry1)
        sr1_->setCurrentIndex(entry1);
    if (sr2_->currentIndex() != entry2)
        sr2_->setCurrentIndex(entry2);
}

// force_ is cached because updateForceControls, showSensorGroup and retranslate all read it; the
// button turns yellow while force mode is on.
void MonitorWindow::showForce(bool on) {
    force_ = on;
    buttons().ReplaceBackground(gadget::kMonitorForce, on ? QStringLiteral("btn_yellow_85x75.bmp")
                                                          : QStringLiteral("btn_blue_85x75.bmp"));
    forceCaption_->setText(LookupText(on ? QStringLiteral("MonitorForceDisable")
                                         : QStringLiteral("MonitorForceEnable")));
    updateForceControls();
}

// LED choices and indicator buttons are usable only in force mode and only for elements the
// configuration declares. The service lists, cycle pulse and group toggle need only force mode,
// and the force button itself stays disabled while recording.
void MonitorWindow::updateForceControls() {
    for (int k = 0; k < kLedCount; ++k) {
        const bool usable = force_ && model_->ledDeclared(k);
        for (QAbstractButton* b : ledGroups_[std::size_t(k)]->buttons())
            b->setEnabled(usable);
    }
    for (int k = 0; k < kButtonCount; ++k)
        buttons().Disable(kIndicatorGadgets[std::size_t(k)],
                          !(force_ && model_->buttonDeclared(k)));
    sr1_->setEnabled(force_);
    sr2_->setEnabled(force_);
    buttons().Disable(gadget::kMonitorCycleCount, !force_);
    buttons().Disable(gadget::kMonitorSensorGroup, !force_);
    buttons().Disable(gadget::kMonitorForce, recording_);
    for (QLineEdit* field : calibrated_)
        field->setReadOnly(!force_);
}

// Disables the force button while recording, the same rule updateForceControls applies; recording_
// also selects the caption in retranslate.
void MonitorWindow::showRecording(bool on) {
    recording_ = on;
    buttons().ReplaceBackground(gadget::kMonitorRecord, on ? QStringLiteral("btn_yellow_85x75.bmp")
                                                           : QStringLiteral("btn_blue_85x75.bmp"));
    recordCaption_->setText(LookupText(on ? QStringLiteral("MonitorRecordStop")
                                          : QStringLiteral("MonitorRecordStart")));
    buttons().Disable(gadget::kMonitorForce, on);
}

void MonitorWindow::showElapsed(const QString& text) {
    elapsed_->setText(text);
}

// The path is not shown; the message comes from its language key alone.
void MonitorWindow::recordingFailed(const QString& /*path*/) {
    user().message(QStringLiteral("MonitorRecordFailed"));
}

void MonitorWindow::recordingNotStarted(const QString& /*path*/) {
    user().message(QStringLiteral("MonitorRecordNotStarted"));
}

// ---- Trend panel ----

void MonitorWindow::buildTrendPanel() {
    // Covers the whole client area and stays hidden until showTrend or showRecordingFile shows it
    // and raises it above the monitor.
    trendPanel_ = new QWidget(this);
    trendPanel_->setObjectName(QStringLiteral("trendPanel"));
    trendPanel_->setGeometry(0, 0, kClientWidth, kClientHeight);
    PaintBackground(trendPanel_);
    trendHeader_ = new QLabel(trendPanel_);
    trendHeader_->setGeometry(10, 5, 995, 36);
    trendHeader_->setWordWrap(true);
    trend_ = new TrendView(trendPanel_);
    trend_->setObjectName(QStringLiteral("trendView"));
    trend_->setGeometry(10, 45, 995, 430);
    trendScroll_ = new QScrollBar(Qt::Horizontal, trendPanel_);
    trendScroll_->setGeometry(10, 478, 995, 16);
    // The scroll bar moves the plotted end only while paused or showing a file. In live following,
    // trendTicked sets the value to the last sample, and the view keeps its end of -1.
    connect(trendScroll_, &QScrollBar::valueChanged, this, [this](int v) {
        if (trendPaused_ || !trendLive_)
            trend_->setEnd(v);
    });
    const auto button = [this](const char* key, int x, int width) {
        auto* b = new QPushButton(LookupText(QString::fromLatin1(key)), trendPanel_);
        b->setObjectName(QString::fromLatin1(key));
        b->setGeometry(x, 505, width, 30);
        return b;
    };
    pauseButton_ = button("TrendPause", 10, 130);
    // Pausing pins the end at the newest sample shown, and resuming returns to -1, which follows
    // new samples; trendTicked then brings the scroll bar up to date.
    connect(pauseButton_, &QPushButton::clicked, this, [this] {
        trendPaused_ = !trendPaused_;
        pauseButton_->setText(LookupText(trendPaused_ ? QStringLiteral("TrendResume")
                                                      : QStringLiteral("TrendPause")));
        trend_->setEnd(trendPaused_ ? trend_->range().second : -1);
        trendTicked();
    });
    // Zooming in steps to a shorter span (lower index); setZoom clamps both directions.
    connect(button("TrendZoomIn", 150, 130), &QPushButton::clicked, this,
            [this] { setZoom(zoom_ - 1); });
    connect(button("TrendZoomOut", 290, 130), &QPushButton::clicked, this,
            [this] { setZoom(zoom_ + 1); });
    connect(button("TrendOpen", 430, 180), &QPushButton::clicked, this,
            &MonitorWindow::openRecording);
    // Live switches back from a loaded file to the model's history by running showTrend again.
    connect(button("TrendLive", 620, 130), &QPushButton::clicked, this, [this] { showTrend(); });
    connect(button("TrendBack", 875, 130), &QPushButton::clicked, this, &MonitorWindow::closeTrend);
    trendPanel_->hide();
}

// Only record, force and return get keyboard shortcuts here, besides those of the force dialog.
void MonitorWindow::installShortcuts() {
    for (const int g : {gadget::kMonitorRecord, gadget::kMonitorForce, gadget::kMonitorReturn})
        installButtonShortcut(g);
    forceDialog_->installShortcuts();
}

// The step is clamped to 0..6. For example, step 3 gives 2400 ticks, that is 2400 / 240 = 10
// minutes, the full TrendHistory capacity; step 6 gives span 0, the whole source. The header says
// one minute in the singular and other spans as a number of minutes.
void MonitorWindow::setZoom(int step) {
    zoom_ = std::clamp(step, 0, int(kZoomSpans.size()) - 1);
    const std::int64_t span = kZoomSpans[std::size_t(zoom_)];
    trend_->setSpan(span);
    // A recording's header names the file; the live header names the time shown.
    if (!trendLive_)
        return;
    const std::int64_t minutes = span / (60 * 4);
    trendHeader_->setText(
        span == 0
            ? LookupText(QStringLiteral("TrendLiveHeaderAll"))
            : LookupText(QStringLiteral("TrendLiveHeader"))
                  .arg(minutes == 1 ? LookupText(QStringLiteral("TrendSpanMinute"))
                                    : LookupText(QStringLiteral("TrendSpanMinutes")).arg(minutes)));
}

bool MonitorWindow::trendShown() const {
    return trendPanel_->isVisible();
}

// Only live series get units. The divisor is 1 for mbar and 10 for any other unit, and a series is
// shown when its sensor is present or the model reports a unit for it.
void MonitorWindow::updateTrendSeries(bool live) {
    std::array<TrendSeries, kSensorCount> series;
    const auto units = model_->units();
    for (int s = 0; s < kSensorCount; ++s) {
        TrendSeries& t = series[std::size_t(s)];
        t.name = LookupText(QStringLiteral("MonitorSensor%1").arg(s + 1));
        if (live) {
            t.unit = units[std::size_t(s)];
            t.divisor = t.unit == QLatin1String("mbar") ? 1 : 10;
            t.shown = model_->sensorPresent(s) || !t.unit.isEmpty();
        }
    }
    trend_->setSeries(series);
}

// Returns to live, unpaused viewing and drops any samples from a file. The source lambdas hold a
// reference to the model's history, which lives as long as model_. setZoom(zoom_) rewrites the
// live header for the current span, and end -1 follows the newest sample.
void MonitorWindow::showTrend() {
    trendLive_ = true;
    trendPaused_ = false;
    recordedSamples_.clear();
    pauseButton_->setEnabled(true);
    pauseButton_->setText(LookupText(QStringLiteral("TrendPause")));
    const TrendHistory& history = model_->history();
    trend_->setSource([&history] { return history.size(); },
                      [&history](std::size_t i) -> const TrendSample& { return history.at(i); },
                      false);
    setZoom(zoom_);
    trend_->setEnd(-1);
    updateTrendSeries(true);
    trendTicked();
    trendPanel_->show();
    trendPanel_->raise();
}

// Releases the memory of a loaded recording and resets to live, so the next opening starts from
// the model's history.
void MonitorWindow::closeTrend() {
    trendPanel_->hide();
    recordedSamples_.clear();
    recordedSamples_.shrink_to_fit();
    trendLive_ = true;
}

// Runs only while the panel shows live data. The scroll range grows on every tick, but while
// paused the value and the plot stay where the user left them.
void MonitorWindow::trendTicked() {
    if (!trendShown() || !trendLive_)
        return;
    const auto [first, last] = trend_->range();
    trendScroll_->setRange(int(first), int(last));
    if (!trendPaused_) {
        trendScroll_->setValue(int(last));
        trend_->update();
    }
}

// Opens CSV recordings from the log folder; an empty path means the choice was cancelled.
void MonitorWindow::openRecording() {
    FileChoice choice;
    choice.titleKey = QStringLiteral("TrendOpen");
    choice.folder = station().paths.dataFolder(DataFolder::Logfiles);
    choice.pattern = QStringLiteral("*.csv");
    const QString path = user().chooseOpenFile(choice);
    if (!path.isEmpty())
        showRecordingFile(path);
}

// Any read error other than Truncated shows its message and leaves the panel as it was. A
// truncated file shows the message and then plots whatever was read.
void MonitorWindow::showRecordingFile(const QString& path) {
    RecordingRead read = ReadRecording(path);
    if (read.error != RecordingError::None && read.error != RecordingError::Truncated) {
        user().message(RecordingErrorKey(read.error));
        return;
    }
    if (read.error == RecordingError::Truncated)
        user().message(RecordingErrorKey(read.error));
    trendLive_ = false;
    trendPaused_ = true;
    // Only the sample vector is moved out; the other fields of read.contents, read through c
    // below, remain intact.
    recordedSamples_ = std::move(read.contents.samples);
    const RecordingContents& c = read.contents;
    std::array<TrendSeries, kSensorCount> series;
    QStringList types;
    for (int s = 0; s < kSensorCount; ++s) {
        TrendSeries& t = series[std::size_t(s)];
        const int type = c.sensorTypes[std::size_t(s)];
        t.name = LookupText(QStringLiteral("MonitorSensor%1").arg(s + 1));
        // Type 1 is mbar, type 2 is mm and type 3 is °C, with mm and °C stored in tenths (divisor
        // 10). Any other type has no unit, and type 0 hides its series.
        t.unit = type == 1   ? QStringLiteral("mbar")
                 : type == 2 ? QStringLiteral("mm")
                 : type == 3 ? QStringLiteral("°C")
                             : QString();
        t.divisor = type == 2 || type == 3 ? 10 : 1;
        t.shown = type != 0;
        types << (t.unit.isEmpty() ? QStringLiteral("-") : t.unit);
    }
    trend_->setSeries(series);
    // The source reads recordedSamples_ through this, which stays valid until closeTrend or
    // showTrend clears it and replaces the source.
    trend_->setSource([this] { return recordedSamples_.size(); },
                      [this](std::size_t i) -> const TrendSample& { return recordedSamples_[i]; },
                      true);
    trend_->setEnd(-1);
    const auto [first, last] = trend_->range();
    trendScroll_->setRange(int(first), int(last));
    trendScroll_->setValue(int(last));
    // Pausing has no meaning for a file that does not grow, so the button is disabled; showTrend
    // enables it again.
    pauseButton_->setEnabled(false);
    // For example, "log.csv · Adapter: id · begin … ? · mbar/-/…", where "?" stands for a missing
    // end time and "-" marks a sensor without a unit.
    trendHeader_->setText(QStringLiteral("%1 · %2: %3 · %4 … %5 · %6")
                              .arg(QFileInfo(path).fileName(),
                                   LookupText(QStringLiteral("MonitorAdapterAdapter")), c.adapterId,
                                   c.begin, c.end.isEmpty() ? QStringLiteral("?") : c.end,
                                   types.join(QLatin1Char('/'))));
    trendPanel_->show();
    trendPanel_->raise();
}

}  // namespace bp
