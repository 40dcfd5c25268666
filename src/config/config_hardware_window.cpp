/*
 * Builds the hardware configuration window, with six sensor panels in a three-by-two grid, button
 * and LED panels with colour spots, the pinole panel, and the adapter device and type lists. Each
 * user action is forwarded straight to `ConfigModel`, and the model's change signals call the
 * `render` methods, which read the state back out of the model. `rendering_` is set while the
 * render code writes into widgets, so the `textChanged` handlers do not send those writes back to
 * the model as edits. When the window is shown it refills its lists and then opens the model.
 */
#include "config/config_hardware_window.h"

#include <QFrame>
#include <QRadioButton>

#include "app/main_window.h"
#include "config/config_data_window.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "station/window_ids.h"
#include "widgets/custom_button.h"
#include "widgets/gui_kit.h"
#include "widgets/line_edit_filter.h"

namespace bp {

namespace {

// Sensor order is index order. The pinole combo box is filled from this table, so combo index i
// stands for sensor i+1.
constexpr const char* kSensorCaptions[kSensorCount] = {
    LangKey("Config1Sensor1Caption"), LangKey("Config1Sensor2Caption"),
    LangKey("Config1Sensor3Caption"), LangKey("Config1Sensor4Caption"),
    LangKey("Config1Sensor5Caption"), LangKey("Config1Sensor6Caption")};
// Each option's position is its sensor type code: the radio group gives it to `setSensorType`, and
// `renderSensor` uses it to look up the button.
constexpr const char* kTypeOptions[4] = {
    LangKey("Config1SensorNotAvailable"), LangKey("Config1SensorPressure"),
    LangKey("Config1SensorWay"), LangKey("Config1SensorTemperature")};
constexpr const char* kButtonTexts[kButtonCount] = {
    LangKey("Config1ButtonsButton1"), LangKey("Config1ButtonsButton2"),
    LangKey("Config1ButtonsButton3"), LangKey("Config1ButtonsButton4")};
constexpr const char* kLedTexts[kLedCount] = {
    LangKey("Config1LedsLed1"), LangKey("Config1LedsLed2"), LangKey("Config1LedsLed3"),
    LangKey("Config1LedsLed4")};

// Entries are numbered row*2+side, with rows output, input and error and sides min and max; for
// example, entry 3 is the input max. Any other value gives an empty string.
QString SensorText(const SensorTexts& t, int entry) {
    switch (static_cast<SensorEntry>(entry)) {
        case SensorEntry::OutputMin:
            return t.outputMin;
        case SensorEntry::OutputMax:
            return t.outputMax;
        case SensorEntry::InputMin:
            return t.inputMin;
        case SensorEntry::InputMax:
            return t.inputMax;
        case SensorEntry::ErrorMin:
            return t.errorMin;
        case SensorEntry::ErrorMax:
            return t.errorMax;
    }
    return {};
}

// Typing is limited to the characters in `kConfigNumberChars`.
QLineEdit* NumberField(QWidget* parent, const QRect& geometry) {
    auto* edit = new QLineEdit(parent);
    edit->setGeometry(geometry);
    InstallCharacterFilter(edit, QString::fromLatin1(kConfigNumberChars));
    return edit;
}

}  // namespace

ConfigHardwareWindow::ConfigHardwareWindow(const ToolContext& context, ConfigModel& model,
                                           QWidget* parent)
    : ToolWindow(kConfig1Window, LangKey("Config1Title"), context, parent), model_(model) {
    setObjectName(QStringLiteral("configHardwareWindow"));
    // Example: sensor k=4 sits in column 1 and row 1, at x=10+220=230 and y=10+235=245.
    for (int k = 0; k < kSensorCount; ++k)
        buildSensor(k, QRect(10 + (k % 3) * 220, 10 + (k / 3) * 235, 215, 225));

    QWidget* buttons =
        texts_.panel(this, QRect(680, 10, 160, 135), LangKey("Config1ButtonsCaption"));
    QWidget* leds = texts_.panel(this, QRect(845, 10, 160, 135), LangKey("Config1LedsCaption"));
    for (int i = 0; i < kButtonCount; ++i) {
        const int y = 28 + i * 26;
        buttonChecks_[i] = new QCheckBox(buttons);
        buttonChecks_[i]->setGeometry(8, y, 112, 22);
        texts_.add(buttonChecks_[i], kButtonTexts[i]);
        buttonSpots_[i] = new ColorSpot(true, buttons);
        buttonSpots_[i]->setGeometry(128, y + 1, 20, 20);
        // `clicked` comes only from the user, not from `setChecked`, so `renderSwitches` can set
        // the boxes without a `rendering_` guard.
        connect(buttonChecks_[i], &QCheckBox::clicked, this,
                [this, i](bool on) { model_.setButtonAvailable(i, on); });
        connect(buttonSpots_[i], &ColorSpot::clicked, this,
                [this, i] { model_.stepButtonColor(i); });

        ledChecks_[i] = new QCheckBox(leds);
        ledChecks_[i]->setGeometry(8, y, 112, 22);
        texts_.add(ledChecks_[i], kLedTexts[i]);
        ledSpots_[i] = new ColorSpot(false, leds);
        ledSpots_[i]->setGeometry(128, y + 2, 22, 18);
        connect(ledChecks_[i], &QCheckBox::clicked, this,
                [this, i](bool on) { model_.setLedAvailable(i, on); });
        connect(ledSpots_[i], &ColorSpot::clicked, this, [this, i] { model_.stepLedColor(i); });
    }

    QWidget* quill = texts_.panel(this, QRect(680, 150, 325, 195), LangKey("Config1PinoleCaption"));
    pinoleOn_ = new QCheckBox(quill);
    pinoleOn_->setObjectName(QStringLiteral("pinoleOn"));
    pinoleOn_->setGeometry(8, 25, 300, 22);
    texts_.add(pinoleOn_, LangKey("Config1PinoleEnable"));
    connect(pinoleOn_, &QCheckBox::clicked, this, [this](bool on) { model_.setPinoleOn(on); });
    texts_.label(quill, QRect(8, 52, 100, 22), LangKey("Config1PinoleAppendTo"));
    pinoleSensor_ = new QComboBox(quill);
    pinoleSensor_->setGeometry(110, 52, 150, 22);
    // The combo box is zero-based and the stored sensor number is one-based, hence the +1;
    // `renderPinole` subtracts it again.
    connect(pinoleSensor_, &QComboBox::activated, this,
            [this](int index) { model_.setPinoleSensor(index + 1); });
    texts_.label(quill, QRect(8, 78, 300, 18), LangKey("Config1PinoleHint"));
    texts_.label(quill, QRect(8, 98, 100, 22), LangKey("Config1PinoleOutput"));
    levelLower_ = NumberField(quill, QRect(110, 98, 70, 22));
    levelUpper_ = NumberField(quill, QRect(190, 98, 70, 22));
    for (bool upper : {false, true}) {
        QLineEdit* edit = upper ? levelUpper_ : levelLower_;
        // `textChanged` also fires when `setText` is called, so the guard keeps render writes from
        // going back to the model.
        connect(edit, &QLineEdit::textChanged, this, [this, upper](const QString& text) {
            if (!rendering_)
                model_.setPinoleLevel(upper, text);
        });
    }
    QLabel* hints = texts_.label(quill, QRect(8, 124, 309, 66), LangKey("Config1PinoleHints"));
    hints->setWordWrap(true);
    hints->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    QWidget* adapter =
        texts_.panel(this, QRect(680, 350, 325, 90), LangKey("Config1AdapterCaption"));
    texts_.label(adapter, QRect(8, 28, 80, 22), LangKey("Config1AdapterHint"));
    device_ = new QComboBox(adapter);
    device_->setGeometry(90, 28, 227, 22);
    texts_.label(adapter, QRect(8, 58, 80, 22), LangKey("Config1AdapterHint2"));
    type_ = new QComboBox(adapter);
    type_->setGeometry(90, 58, 227, 22);
    // The combo index is passed on unchanged as the device or type code, and `render` selects by
    // the same code.
    connect(device_, &QComboBox::activated, this, [this](int i) { model_.setAdapterDevice(i); });
    connect(type_, &QComboBox::activated, this, [this](int i) { model_.setAdapterType(i); });

    auto* line = new QFrame(this);
    line->setGeometry(0, 485, 1015, 5);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    addButton(gadget::kConfig1AdapterData, [this] {
        toDataWindow();
    })->setGeometry(15, 505, 150, 30);
    addButton(gadget::kConfig1Read, [this] { readFromAdapter(); })->setGeometry(180, 505, 150, 30);
    addButton(gadget::kConfig1Load, [this] { loadFile(); })->setGeometry(345, 505, 150, 30);
    addButton(gadget::kConfig1Return, [this] { closeWindow(); })->setGeometry(845, 505, 150, 30);

    // These four signals are the only ways model changes reach the widgets.
    connect(&model_, &ConfigModel::fieldsChanged, this, &ConfigHardwareWindow::render);
    connect(&model_, &ConfigModel::sensorChanged, this, &ConfigHardwareWindow::renderSensor);
    connect(&model_, &ConfigModel::switchesChanged, this, &ConfigHardwareWindow::renderSwitches);
    connect(&model_, &ConfigModel::pinoleChanged, this, &ConfigHardwareWindow::renderPinole);
    if (kit().fonts.has(kConfigFontSlot))
        setFont(kit().fonts.get(kConfigFontSlot));
    // The window starts hidden; `retranslate` sets the texts, fills the lists and renders once.
    hide();
    retranslate();
}

void ConfigHardwareWindow::buildSensor(int k, const QRect& geometry) {
    SensorWidgets& w = sensors_[k];
    w.frame = texts_.panel(this, geometry, kSensorCaptions[k]);
    w.frame->setObjectName(QStringLiteral("sensor%1").arg(k + 1));
    w.types = new QButtonGroup(w.frame);
    for (int t = 0; t < 4; ++t) {
        auto* option = new QRadioButton(w.frame);
        // Two columns of options: t=3 goes at x=5+108=113 and y=24+20=44, with a width of 102.
        option->setGeometry(5 + (t % 2) * 108, 24 + (t / 2) * 20, t % 2 ? 102 : 108, 20);
        texts_.add(option, kTypeOptions[t]);
        w.types->addButton(option, t);
    }
    connect(w.types, &QButtonGroup::idClicked, this,
            [this, k](int type) { model_.setSensorType(k, type); });
    w.signalCaption = texts_.label(w.frame, QRect(5, 68, 205, 18), LangKey("Config1SensorOutput"));
    w.inputCaption =
        texts_.label(w.frame, QRect(5, 116, 205, 18), LangKey("Config1SensorInputPressure"));
    w.errorCaption =
        texts_.label(w.frame, QRect(5, 164, 205, 18), LangKey("Config1SensorInputError"));
    for (int row = 0; row < 3; ++row) {
        // The three rows sit at y=88, 136 and 184. The min field of each row is at x=40 and the
        // max field at x=143, and the entry index follows the row*2+side order that `SensorText`
        // expects.
        const int y = 88 + row * 48;
        w.minMax[row * 2] = texts_.label(w.frame, QRect(5, y, 35, 22), LangKey("Config1SensorMin"));
        w.minMax[row * 2 + 1] =
            texts_.label(w.frame, QRect(108, y, 35, 22), LangKey("Config1SensorMax"));
        for (int side = 0; side < 2; ++side) {
            const int entry = row * 2 + side;
            QLineEdit* edit = NumberField(w.frame, QRect(side ? 143 : 40, y, 62, 22));
            w.fields[entry] = edit;
            connect(edit, &QLineEdit::textChanged, this, [this, k, entry](const QString& text) {
                if (!rendering_)
                    model_.setSensorField(k, static_cast<SensorEntry>(entry), text);
            });
        }
    }
}

void ConfigHardwareWindow::retranslate() {
    // The lists are refilled too, because their entries are translated texts.
    texts_.retranslate();
    fillLists();
    for (int k = 0; k < kSensorCount; ++k)
        renderSensor(k);
}

void ConfigHardwareWindow::installShortcuts() {
    for (int g : {gadget::kConfig1AdapterData, gadget::kConfig1Read, gadget::kConfig1Load,
                  gadget::kConfig1Return})
        installButtonShortcut(g);
}

void ConfigHardwareWindow::fillLists() {
    // Clearing the combo boxes drops their selections, so `render` is called at the end to restore
    // them from the model.
    rendering_ = true;
    device_->clear();
    device_->addItems(AdapterListEntries(QStringLiteral("Config1AdapterDevice")));
    type_->clear();
    type_->addItems(AdapterListEntries(QStringLiteral("Config1AdapterType")));
    pinoleSensor_->clear();
    for (const char* caption : kSensorCaptions)
        pinoleSensor_->addItem(LookupText(QString::fromLatin1(caption)));
    rendering_ = false;
    render();
}

void ConfigHardwareWindow::shown() {
    // The lists are filled before the model is opened, so the selections that `render` sets have
    // items to point at.
    fillLists();
    model_.open();
}

void ConfigHardwareWindow::render() {
    for (int k = 0; k < kSensorCount; ++k)
        renderSensor(k);
    renderSwitches();
    renderPinole();
    rendering_ = true;
    const AdapterProps& a = model_.configuration().AdapterProps;
    // A stored code past the end of the list shows no selection instead of an invalid index.
    device_->setCurrentIndex(a.AdapterDevice < device_->count() ? a.AdapterDevice : -1);
    type_->setCurrentIndex(a.AdapterType < type_->count() ? a.AdapterType : -1);
    rendering_ = false;
}

void ConfigHardwareWindow::renderSensor(int k) {
    SensorWidgets& w = sensors_[k];
    const std::int32_t type = model_.configuration().Sensors[k].Type;
    const SensorFieldState state = SensorFieldStateFor(type);
    rendering_ = true;
    // A type with no radio button leaves the current check unchanged.
    if (QAbstractButton* option = w.types->button(type))
        option->setChecked(true);
    const SensorTexts& t = model_.fields().sensors[k];
    for (int entry = 0; entry < 6; ++entry) {
        QLineEdit* edit = w.fields[entry];
        // Rows 0–1 (output) and 4–5 (error) are the signal rows and can be hidden by the type; the
        // input row (entries 2–3) is always visible.
        const bool signalRow = entry < 2 || entry >= 4;
        // Text is set only when it differs, so a render that follows the user's own keystroke does
        // not reset the field and its cursor.
        if (edit->text() != SensorText(t, entry))
            edit->setText(SensorText(t, entry));
        edit->setVisible(!signalRow || state.signalVisible);
        edit->setEnabled(state.enabled);
    }
    for (int i = 0; i < 6; ++i) {
        const bool signalRow = i < 2 || i >= 4;
        w.minMax[i]->setVisible(!signalRow || state.signalVisible);
    }
    w.signalCaption->setVisible(state.signalVisible);
    w.errorCaption->setVisible(state.signalVisible);
    // The input caption's text depends on the sensor type, through the key taken from its field
    // state.
    w.inputCaption->setText(LookupText(QString::fromLatin1(state.inputCaptionKey)));
    rendering_ = false;
}

void ConfigHardwareWindow::renderSwitches() {
    const AdapterConfiguration& c = model_.configuration();
    for (int i = 0; i < kButtonCount; ++i) {
        // Only the value 1 counts as checked; any other value shows the box unchecked.
        buttonChecks_[i]->setChecked(c.Buttons[i].Available == 1);
        buttonSpots_[i]->setColorCode(c.Buttons[i].Color);
    }
    for (int i = 0; i < kLedCount; ++i) {
        ledChecks_[i]->setChecked(c.Leds[i].Available == 1);
        ledSpots_[i]->setColorCode(c.Leds[i].Color);
    }
}

void ConfigHardwareWindow::renderPinole() {
    const ConfigTexts& f = model_.fields();
    rendering_ = true;
    pinoleOn_->setChecked(f.pinoleOn);
    // A sensor number of 0 gives index -1, which shows no selection.
    pinoleSensor_->setCurrentIndex(f.pinoleSensor - 1);
    if (levelLower_->text() != f.levelLower)
        levelLower_->setText(f.levelLower);
    if (levelUpper_->text() != f.levelUpper)
        levelUpper_->setText(f.levelUpper);
    // While the pinole is off, its sensor choice and levels stay visible but cannot be edited.
    pinoleSensor_->setEnabled(f.pinoleOn);
    levelLower_->setEnabled(f.pinoleOn);
    levelUpper_->setEnabled(f.pinoleOn);
    rendering_ = false;
}

void ConfigHardwareWindow::toDataWindow() {
    // If no data window has been set, the button does nothing.
    if (data_)
        data_->enterFromHardware();
}

void ConfigHardwareWindow::readFromAdapter() {
    // The model carries out the read itself; the window passes on only the current user.
    model_.readFromAdapter(user());
}

void ConfigHardwareWindow::loadFile() {
    model_.loadFile(user());
}

void ConfigHardwareWindow::closeWindow() {
    model_.close(user());
}

}  // namespace bp
