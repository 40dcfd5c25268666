/*
 * Shows the adapter's identification, electronics data and three service-counter groups for
 * editing, as the second configuration page, and drives the ConfigModel behind it. Edits flow one
 * way into the model's setters, and the model's signals flow back into render, renderHighlight and
 * renderMode. The rendering_ flag keeps a render from being taken for user input. A timer calls
 * downloadCheck while the page is active and is stopped before leaving or downloading. The page is
 * entered from the hardware window or, in new-adapter mode, from whichever window registers the
 * adapter; leave() returns to that caller or to the main window.
 */
#include "config/config_data_window.h"

#include <QFrame>

#include "app/main_window.h"
#include "config/config_hardware_window.h"
#include "files/input_filter.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "station/window_ids.h"
#include "widgets/custom_button.h"
#include "widgets/gui_kit.h"
#include "widgets/line_edit_filter.h"

namespace bp {

namespace {

// The caption and row labels of one counter frame. The row order must match CounterEntry, since
// row index e is cast to it, and render shows actual, count and max in that order.
struct CounterFrame {
    const char* caption;
    std::array<const char*, 3> labels;  // ActualCycles, Count, MaxCycles
};
// Frame index g is cast to CounterGroup, so the seal, calibration and valve frames must keep this
// order.
constexpr CounterFrame kCounterFrames[3] = {
    {LangKey("Config2Maintenance_Clamp_Seal"),
     {LangKey("Config2MaintenanceActualCycles"), LangKey("Config2MaintenanceCount"),
      LangKey("Config2MaintenanceMaxCycles")}},
    {LangKey("Config2CalibrationSensor"),
     {LangKey("Config2CalibrationActualCycles"), LangKey("Config2CalibrationCount"),
      LangKey("Config2CalibrationMaxCycles")}},
    {LangKey("Config2ValvesAdapter"),
     {LangKey("Config2ValvesActualCycles"), LangKey("Config2ValvesCount"),
      LangKey("Config2ValvesMaxCycles")}},
};

// Setting text only when it differs leaves an unchanged field's cursor and selection alone while
// the user types and the model re-renders.
void SetText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text)
        edit->setText(text);
}

}  // namespace

ConfigDataWindow::ConfigDataWindow(const ToolContext& context, ConfigModel& model, QWidget* parent)
    : ToolWindow(kConfig2Window, LangKey("Config2Title"), context, parent), model_(model) {
    setObjectName(QStringLiteral("configDataWindow"));
    // Each row puts a 210-wide label at x 10 and a 230-wide line edit at x 225 on the same y;
    // callers space rows 32 pixels apart in the left panels and 34 in the counter frames.
    auto row = [this](QWidget* panel, int y, const char* key, bool editable) {
        texts_.label(panel, QRect(10, y, 210, 22), key);
        auto* edit = new QLineEdit(panel);
        edit->setGeometry(225, y, 230, 22);
        edit->setReadOnly(!editable);
        return edit;
    };

    QWidget* adapter = texts_.panel(this, QRect(20, 20, 470, 175), "");
    id_ = row(adapter, 12, LangKey("Config2AdapterID"), true);
    id_->setObjectName(QStringLiteral("adapterId"));
    id_->setMaxLength(kAdapterIdMaxLength);
    InstallCharacterFilter(id_, QString::fromLatin1(kAdapterIdChars));
    romId_ = row(adapter, 44, LangKey("Config2AdapterROMID"), false);
    texts_.label(adapter, QRect(10, 76, 210, 22), LangKey("Config2AdapterProductionDate"));
    date_ = new QDateEdit(adapter);
    date_->setGeometry(225, 76, 230, 22);
    date_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // With the minimum date as the special value, the no-date value is shown as 00.00.0000 rather
    // than as a real date.
    date_->setMinimumDate(kNoDateValue);
    date_->setSpecialValueText(kNoDate);
    date_->setCalendarPopup(true);
    cycles_ = row(adapter, 108, LangKey("Config2AdapterCyclesTotal"), true);
    InstallCharacterFilter(cycles_, QString::fromLatin1(charset::kDigits));
    signature_ = row(adapter, 140, LangKey("Config2AdapterSignature"), true);
    signature_->setObjectName(QStringLiteral("signature"));
    signature_->setMaxLength(kSignatureMaxLength);

    QWidget* electronics = texts_.panel(this, QRect(20, 210, 470, 143), "");
    electronicId_ = row(electronics, 12, LangKey("Config2ElectronicID"), false);
    electronicRomId_ = row(electronics, 44, LangKey("Config2ElectronicROMID"), false);
    electronicDate_ = row(electronics, 76, LangKey("Config2ElectronicProductionDate"), false);
    firmware_ = row(electronics, 108, LangKey("Config2ElectronicFirmware"), false);
    // These fields only display adapter data, so they are read-only and also disabled.
    for (QLineEdit* shown : {romId_, electronicId_, electronicRomId_, electronicDate_, firmware_})
        shown->setEnabled(false);

    for (int g = 0; g < 3; ++g) {
        // The frames are stacked 150 pixels apart in the right column, at y 20, 170 and 320.
        QWidget* frame =
            texts_.panel(this, QRect(525, 20 + g * 150, 470, 140), kCounterFrames[g].caption);
        for (int e = 0; e < 3; ++e) {
            QLineEdit* edit = row(frame, 30 + e * 34, kCounterFrames[g].labels[e], true);
            InstallCharacterFilter(edit, QString::fromLatin1(charset::kDigits));
            counters_[g][e] = edit;
            // g and e are captured by value so that each edit reports its own group and entry;
            // while rendering_ is set, the change came from render and is not sent back.
            connect(edit, &QLineEdit::textChanged, this, [this, g, e](const QString& text) {
                if (!rendering_)
                    model_.setCounterField(static_cast<CounterGroup>(g),
                                           static_cast<CounterEntry>(e), text);
            });
        }
    }

    connect(id_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!rendering_)
            model_.setAdapterId(text);
    });
    connect(cycles_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!rendering_)
            model_.setCyclesTotal(text);
    });
    connect(signature_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!rendering_)
            model_.setSignature(text);
    });
    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!rendering_)
            model_.setProductionDate(date);
    });

    progress_ = new QProgressBar(this);
    progress_->setGeometry(20, 460, 975, 18);
    progress_->setRange(0, 100);
    setProgressBar(progress_);

    auto* line = new QFrame(this);
    line->setGeometry(0, 485, 1015, 5);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    addButton(gadget::kConfig2Hardware, [this] {
        toHardwareWindow();
    })->setGeometry(15, 505, 150, 30);
    addButton(gadget::kConfig2Download, [this] { download(); })->setGeometry(180, 505, 150, 30);
    addButton(gadget::kConfig2Read, [this] { readFromAdapter(); })->setGeometry(345, 505, 150, 30);
    addButton(gadget::kConfig2SaveAs, [this] { saveAs(); })->setGeometry(510, 505, 150, 30);
    addButton(gadget::kConfig2Return, [this] { closeWindow(); })->setGeometry(845, 505, 150, 30);

    // While running, the timer calls downloadCheck on the model every kDownloadCheckMs; it runs
    // only between entering the page and leaving, downloading or hiding it.
    timer_.setInterval(kDownloadCheckMs);
    connect(&timer_, &QTimer::timeout, &model_, &ConfigModel::downloadCheck);
    connect(&model_, &ConfigModel::fieldsChanged, this, &ConfigDataWindow::render);
    connect(&model_, &ConfigModel::highlightChanged, this, &ConfigDataWindow::renderHighlight);
    connect(&model_, &ConfigModel::newAdapterModeChanged, this, &ConfigDataWindow::renderMode);
    connect(&model_, &ConfigModel::leaveRequested, this, &ConfigDataWindow::leave);
    // The model decides whether a download is allowed and the button follows that signal; on entry
    // the button is also set directly.
    connect(&model_, &ConfigModel::downloadEnabledChanged, this,
            [this](bool enabled) { buttons().Disable(gadget::kConfig2Download, !enabled); });
    if (kit().fonts.has(kConfigFontSlot))
        setFont(kit().fonts.get(kConfigFontSlot));
    // The window is built hidden and appears only through switchWindow.
    hide();
    retranslate();
}

void ConfigDataWindow::retranslate() {
    texts_.retranslate();
}

void ConfigDataWindow::installShortcuts() {
    for (int g : {gadget::kConfig2Hardware, gadget::kConfig2Download, gadget::kConfig2Read,
                  gadget::kConfig2SaveAs, gadget::kConfig2Return})
        installButtonShortcut(g);
}

void ConfigDataWindow::render() {
    const ConfigTexts& f = model_.fields();
    // rendering_ stays raised for the whole render, so the textChanged and dateChanged handlers
    // ignore the updates it makes.
    rendering_ = true;
    SetText(id_, f.adapterId);
    SetText(romId_, f.adapterRomId);
    date_->setDate(f.productionDate);
    SetText(cycles_, f.cyclesTotal);
    SetText(signature_, f.signature);
    SetText(electronicId_, f.electronicId);
    SetText(electronicRomId_, f.electronicRomId);
    SetText(electronicDate_, f.electronicDate);
    SetText(firmware_, f.firmware);
    // In new-adapter mode neither the counter fields nor the total-cycles field can be edited. The
    // calibration frame is also disabled whenever the model turns its counters off.
    const bool counting = !model_.newAdapterMode();
    for (int g = 0; g < 3; ++g) {
        const CounterTexts& t = f.counters[g];
        const bool enabled = counting && !(g == static_cast<int>(CounterGroup::Calibration) &&
                                           model_.calibrationCountersOff());
        for (int e = 0; e < 3; ++e) {
            // Entries 0, 1 and 2 show actual, count and max, matching the label order in
            // kCounterFrames.
            SetText(counters_[g][e], e == 0 ? t.actual : e == 1 ? t.count : t.max);
            counters_[g][e]->setEnabled(enabled);
        }
    }
    cycles_->setEnabled(counting);
    rendering_ = false;
}

void ConfigDataWindow::renderHighlight() {
    SetFieldHighlight(id_, model_.idHighlighted());
    SetFieldHighlight(signature_, model_.signatureHighlighted());
}

void ConfigDataWindow::renderMode(bool newAdapter) {
    // Hardware, read and save-as disappear in new-adapter mode, in line with the early returns of
    // their handlers; download and return stay visible.
    for (int g : {gadget::kConfig2Hardware, gadget::kConfig2Read, gadget::kConfig2SaveAs})
        if (ButtonCanvas* canvas = buttons().Canvas(g))
            canvas->setVisible(!newAdapter);
    render();
}

void ConfigDataWindow::enterFromHardware() {
    // The model is told first, so the download state and fields read next already reflect the
    // entered page.
    model_.enterDataWindow();
    buttons().Disable(gadget::kConfig2Download, !model_.downloadEnabled());
    render();
    renderHighlight();
    main().switchWindow(hardware_, this, QStringLiteral("Config2Title"));
    // The timer starts only after the switch, once the page is in front.
    timer_.start();
}

void ConfigDataWindow::registerNewAdapter(NewAdapterHandOver handOver) {
    // The window in front before the switch is remembered so that leave() can return to it.
    caller_ = main().window(main().currentWindow());
    model_.beginNewAdapter(std::move(handOver));
    buttons().Disable(gadget::kConfig2Download, !model_.downloadEnabled());
    main().switchWindow(caller_, this, QStringLiteral("Config2Title"));
    timer_.start();
}

void ConfigDataWindow::toHardwareWindow() {
    if (model_.newAdapterMode())
        return;
    // The timer stops before the model leaves the page, so no downloadCheck runs for a page that
    // is no longer active.
    timer_.stop();
    model_.leaveDataWindow();
    main().switchWindow(this, hardware_, QStringLiteral("Config1Title"));
}

void ConfigDataWindow::download() {
    if (!model_.downloadEnabled())
        return;
    // The mode is read before the download, because after a new-adapter download the calling
    // window is already in front again.
    const bool newAdapter = model_.newAdapterMode();
    // No downloadCheck fires while the download and its dialogs run.
    timer_.stop();
    model_.download(user());
    if (newAdapter)
        return;  // the calling window is in front again
    // The dialogs may have put another window's title up.
    main().setCaption(QStringLiteral("Config2Title"));
    renderHighlight();
    timer_.start();
}

void ConfigDataWindow::readFromAdapter() {
    if (model_.newAdapterMode())
        return;
    model_.readFromAdapter(user());
}

void ConfigDataWindow::saveAs() {
    if (model_.newAdapterMode())
        return;
    model_.saveAs(user());
}

void ConfigDataWindow::closeWindow() {
    model_.close(user());
}

void ConfigDataWindow::leave() {
    timer_.stop();
    // A caller is used only when the model serves a transfer and caller_ is set. The window now in
    // front is switched back to it, and it is then forgotten, so a later leave goes to the main
    // window unless a new caller registers.
    if (model_.servesTransfer() && caller_) {
        OverlayWindow* front = main().window(main().currentWindow());
        main().switchWindow(front, caller_, caller_->titleKey());
        caller_.clear();
        return;
    }
    main().returnToMain();
}

void ConfigDataWindow::hidden() {
    // However the page gets hidden, the timer still stops and the model is still told that the
    // page is left.
    timer_.stop();
    model_.leaveDataWindow();
}

}  // namespace bp
