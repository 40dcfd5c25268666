/*
 * Builds the maintenance tool window: two read-only identification panels for adapter and
 * electronics, three counter groups (seal, valve, calibration), the Read, Download and Return
 * buttons, a progress bar and a separate download-question dialog. Every label made through panel,
 * field or group is stored with its language key in keyed_, so retranslate can reset all texts
 * later. Values flow from MaintenanceModel: its changed signal runs render, which copies stored
 * values and in-progress edits into the widgets while rendering_ is set, so the edit handlers from
 * connectEditable do not feed those writes back into the model. Typing in the seal and valve
 * groups goes the other way, through editCycles, editSignature and editDate. A timer started in
 * shown and stopped in hidden drives the model's tick.
 */
#include "maintenance/maintenance_window.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStyle>

#include "app/main_window.h"
#include "app/standard_dialogs.h"
#include "files/input_filter.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "station/station.h"
#include "station/window_ids.h"
#include "widgets/custom_button.h"
#include "widgets/line_edit_filter.h"

namespace bp {

namespace {

const QColor kPanelColour(173, 193, 212);
const QColor kCaptionColour(0, 72, 142);
// An emptied signature waits for the initials of whoever did the work.
const QColor kSignatureHighlight(0, 255, 255);
// Used by the date pickers and by PickedDate to parse the model's date text, and to format the
// text sent through editDate, so it fixes what the model stores.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
// The picker's lowest day stands for "no date": the adapter counts years from 2000 on.
const QDate kNoDatePick(1999, 12, 31);

// Applied in connectEditable as the max lengths of the signature and cycles edits of the editable
// groups.
constexpr int kSignatureLength = 4;
constexpr int kCyclesLength = 10;

// Positional: group unpacks these in the order caption, cycles, limit, count, date, signature, so
// swapping two entries swaps the texts of two labels.
constexpr MaintenanceWindow::GroupKeys kSealKeys{
    LangKey("MaintenanceMaintCaption"),  LangKey("MaintenanceMaintActualCycles"),
    LangKey("MaintenanceMaintMaxValue"), LangKey("MaintenanceMaintCount"),
    LangKey("MaintenanceMaintLastDate"), LangKey("MaintenanceMaintSignatureEditor")};
constexpr MaintenanceWindow::GroupKeys kValveKeys{
    LangKey("MaintenanceValvesCaption"),  LangKey("MaintenanceValvesActualCycles"),
    LangKey("MaintenanceValvesMaxValue"), LangKey("MaintenanceValvesCount"),
    LangKey("MaintenanceValvesLastDate"), LangKey("MaintenanceValvesSignatureEditor")};
constexpr MaintenanceWindow::GroupKeys kCalibKeys{
    LangKey("MaintenanceCalibCaption"),  LangKey("MaintenanceCalibActualCycles"),
    LangKey("MaintenanceCalibMaxValue"), LangKey("MaintenanceCalibCount"),
    LangKey("MaintenanceCalibLastDate"), LangKey("MaintenanceCalibSignatureEditor")};

// Writes only on a real change, so render leaves alone a field whose text already matches and does
// not reset the cursor of a field being typed in.
void SetText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text)
        edit->setText(text);
}

void SetNumber(QLineEdit* edit, std::int32_t value) {
    SetText(edit, QString::number(value));
}

// Switches the Base colour between the signature highlight and the style's standard active Base
// colour; the early return skips the palette update when the colour is already right, which is the
// usual case on each render.
void SetHighlight(QLineEdit* edit, bool on) {
    QPalette p = edit->palette();
    const QColor base =
        on ? kSignatureHighlight
           : edit->style()->standardPalette().color(QPalette::Active, QPalette::Base);
    if (p.color(QPalette::Base) == base)
        return;
    p.setColor(QPalette::Base, base);
    edit->setPalette(p);
}

// Turns the model's date text into a picker date. Text that does not parse with kDateFormat, or a
// date not after kNoDatePick, gives kNoDatePick, which the picker shows as its special "no date"
// text. For example "15.03.2021" gives that day, while "01.01.1990" gives kNoDatePick.
QDate PickedDate(const QString& text) {
    const QDate date = QDate::fromString(text, kDateFormat);
    return date.isValid() && date > kNoDatePick ? date : kNoDatePick;
}

}  // namespace

// The order matters: all widgets are built before connectEditable wires them, question_ exists
// before retranslate calls into it, and render runs last, once every control it writes exists.
MaintenanceWindow::MaintenanceWindow(const ToolContext& context, QWidget* parent)
    : ToolWindow(kMaintenanceWindow, LangKey("MaintTitle"), context, parent),
      model_(context.station) {
    QWidget* adapter = panel(20, 20, 465, 250, LangKey("MaintenanceAdapterCaption"));
    // Shared label width puts every edit of both identification panels at x 220, so their columns
    // line up.
    constexpr int kLabelWidth = 205;
    adapterId_ =
        field(adapter, 15, 30, 230, "adapterId", LangKey("MaintenanceAdapterID"), kLabelWidth);
    adapterRomId_ = field(adapter, 15, 65, 230, "adapterRomId", LangKey("MaintenanceAdapterROMID"),
                          kLabelWidth);
    adapterDate_ = field(adapter, 15, 100, 230, "adapterProductionDate",
                         LangKey("MaintenanceAdapterProductionDate"), kLabelWidth);
    adapterCycles_ = field(adapter, 15, 135, 230, "adapterCyclesTotal",
                           LangKey("MaintenanceAdapterCyclesTotal"), kLabelWidth);
    adapterSignature_ = field(adapter, 15, 170, 230, "adapterSignature",
                              LangKey("MaintenanceAdapterSignature"), kLabelWidth);
    device_ = field(adapter, 15, 205, 230, "deviceNumber", LangKey("MaintenanceAdapterDevice"),
                    kLabelWidth);

    QWidget* electronics = panel(20, 290, 465, 175, LangKey("MaintenanceElectronicCaption"));
    electronicsId_ = field(electronics, 15, 30, 230, "electronicsId",
                           LangKey("MaintenanceElectronicID"), kLabelWidth);
    electronicsRomId_ = field(electronics, 15, 65, 230, "electronicsRomId",
                              LangKey("MaintenanceElectronicROMID"), kLabelWidth);
    electronicsDate_ = field(electronics, 15, 100, 230, "electronicsProductionDate",
                             LangKey("MaintenanceElectronicProductionDate"), kLabelWidth);
    firmware_ = field(electronics, 15, 135, 230, "firmware",
                      LangKey("MaintenanceElectronicFirmware"), kLabelWidth);

    // Panels 145 high stacked at y 20, 175 and 330 leave 10-pixel gaps: 20 + 145 + 10 = 175, 175 +
    // 145 + 10 = 330.
    seal_ = group(20, "seal", kSealKeys);
    valve_ = group(175, "valve", kValveKeys);
    calib_ = group(330, "calib", kCalibKeys);
    // Only seal and valve become editable; the calibration group stays read-only and has a text
    // field instead of a date picker, which connectEditable could not wire.
    connectEditable(seal_, MaintenancePart::Seal);
    connectEditable(valve_, MaintenancePart::Valve);

    auto* line = new QFrame(this);
    line->setGeometry(0, 485, kClientWidth, 5);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    addButton(gadget::kMaintRead, [this] { readClicked(); })->setGeometry(20, 505, 150, 30);
    addButton(gadget::kMaintDownload, [this] {
        downloadClicked();
    })->setGeometry(185, 505, 150, 30);
    addButton(gadget::kMaintReturn, [this] { returnClicked(); })->setGeometry(845, 505, 150, 30);
    auto* progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setGeometry(355, 510, 470, 20);
    progress->setRange(0, 100);
    progress->setTextVisible(false);
    // Hands the bar to ToolWindow, which drives it.
    setProgressBar(progress);

    DialogLayout layout{
        kAskDownloadMaintWindow,
        LangKey("AskDownloadMaintTitle"),
        260,
        120,
        LangKey("AskDownloadMaintCaptionTxt"),
        5,
        nullptr,
        Qt::AlignLeft | Qt::AlignTop,
        {{gadget::kAskDownloadMaintOk, 20, 1}, {gadget::kAskDownloadMaintCancel, 290, 0}}};
    // Without a parent the window itself owns the dialog; it stays hidden until
    // askDownloadQuestion runs it.
    question_ = new DialogWindow(buttons(), std::move(layout), parent ? parent : this);
    question_->setObjectName(QStringLiteral("askDownloadMaint"));
    question_->hide();
    // The warning and both hints need more room than the standard panel gives.
    question_->panel()->resize(460, 235);
    question_->textLabel()->setGeometry(20, 45, 420, 130);
    // The buttons move to y 190, below the enlarged text label, which ends at 45 + 130 = 175; a
    // gadget without a canvas is skipped.
    for (int gadget : {gadget::kAskDownloadMaintOk, gadget::kAskDownloadMaintCancel})
        if (ButtonCanvas* canvas = buttons().Canvas(gadget))
            canvas->move(canvas->x(), 190);

    checks_.setInterval(kCheckIntervalMs);
    // The timer drives the model's tick every kCheckIntervalMs; the model reports back through
    // changed, which triggers render.
    connect(&checks_, &QTimer::timeout, &model_, &MaintenanceModel::tick);
    connect(&model_, &MaintenanceModel::changed, this, &MaintenanceWindow::render);
    // The model alone decides whether Download may be pressed; the window only mirrors the state.
    connect(&model_, &MaintenanceModel::downloadEnabledChanged, this,
            [this](bool enabled) { buttons().Disable(gadget::kMaintDownload, !enabled); });
    // Labels get their texts before the first render so the window is never shown with empty
    // captions.
    retranslate();
    render();
}

// Makes a coloured panel with a 20-pixel caption bar across its full width. The white caption
// label is only registered in keyed_ and gets its text on the next retranslate.
QWidget* MaintenanceWindow::panel(int x, int y, int w, int h, const char* captionKey) {
    auto* p = new QWidget(this);
    p->setGeometry(x, y, w, h);
    PaintBackground(p, kPanelColour);
    auto* bar = new QWidget(p);
    bar->setGeometry(0, 0, w, 20);
    PaintBackground(bar, kCaptionColour);
    auto* caption = new QLabel(bar);
    caption->setGeometry(5, 0, w - 10, 20);
    QPalette white = caption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    caption->setPalette(white);
    keyed_.emplace_back(caption, captionKey);
    return p;
}

// The label takes labelWidth pixels from x and the edit starts right after it. Every field starts
// read-only and without focus; connectEditable reverses this for the fields that may be edited.
QLineEdit* MaintenanceWindow::field(QWidget* parent, int x, int y, int w, const char* name,
                                    const char* labelKey, int labelWidth) {
    auto* label = new QLabel(parent);
    label->setGeometry(x, y, labelWidth, 25);
    keyed_.emplace_back(label, labelKey);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setGeometry(x + labelWidth, y, w, 25);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

// Object names are the group prefix plus a part, for example "seal" gives "sealCycles" and
// "sealSignature". The QByteArrays live until the function returns, so the constData pointers
// passed to field stay valid.
MaintenanceWindow::GroupControls MaintenanceWindow::group(int y, const char* name,
                                                          const GroupKeys& keys) {
    const auto [caption, cyclesKey, limitKey, countKey, dateKey, signatureKey] = keys;
    const QString prefix = QString::fromLatin1(name);
    auto objectName = [&](const char* part) { return (prefix + QLatin1String(part)).toLatin1(); };
    QWidget* p = panel(525, y, 470, 145, caption);
    GroupControls c;
    const QByteArray cycles = objectName("Cycles"), limit = objectName("Limit"),
                     count = objectName("Count"), date = objectName("Date"),
                     signature = objectName("Signature");
    c.cycles = field(p, 10, 30, 75, cycles.constData(), cyclesKey, 170);
    c.limit = field(p, 265, 30, 90, limit.constData(), limitKey, 105);
    c.count = field(p, 10, 65, 75, count.constData(), countKey, 170);
    c.signature = field(p, 10, 100, 75, signature.constData(), signatureKey, 170);
    auto* dateLabel = new QLabel(p);
    dateLabel->setGeometry(265, 65, 200, 25);
    keyed_.emplace_back(dateLabel, dateKey);
    // The date widget is chosen by name: only "calib" gets a plain read-only text field, the
    // others a QDateEdit. renderGroup depends on this pairing, writing dateText when called
    // without an edit and date when called with one.
    if (prefix == QLatin1String("calib")) {
        c.dateText = new QLineEdit(p);
        c.dateText->setObjectName(QString::fromLatin1(date));
        c.dateText->setGeometry(265, 100, 125, 25);
        c.dateText->setReadOnly(true);
        c.dateText->setFocusPolicy(Qt::NoFocus);
    } else {
        c.date = new QDateEdit(p);
        c.date->setObjectName(QString::fromLatin1(date));
        c.date->setGeometry(265, 100, 145, 25);
        c.date->setDisplayFormat(kDateFormat);
        c.date->setCalendarPopup(true);
        // The lowest day of the range is kNoDatePick, which the picker shows as kNoDate through
        // setSpecialValueText.
        c.date->setDateRange(kNoDatePick, QDate(2255, 12, 31));
        c.date->setSpecialValueText(kNoDate);
    }
    return c;
}

// Requires a group with a date picker, since the date handler is connected to its date member.
// Each handler ignores changes made by render and forwards only the user's own edits for the given
// part.
void MaintenanceWindow::connectEditable(GroupControls& c, MaintenancePart part) {
    for (QLineEdit* edit : {c.cycles, c.signature}) {
        edit->setReadOnly(false);
        edit->setFocusPolicy(Qt::StrongFocus);
    }
    // The cycles field takes only digits, at most kCyclesLength of them; the signature takes up to
    // kSignatureLength characters.
    InstallCharacterFilter(c.cycles, QString::fromLatin1(charset::kDigits));
    c.cycles->setMaxLength(kCyclesLength);
    c.signature->setMaxLength(kSignatureLength);
    connect(c.cycles, &QLineEdit::textChanged, this, [this, part](const QString& text) {
        if (!rendering_)
            model_.editCycles(part, text);
    });
    connect(c.signature, &QLineEdit::textChanged, this, [this, part](const QString& text) {
        if (!rendering_)
            model_.editSignature(part, text);
    });
    connect(c.date, &QDateEdit::dateChanged, this, [this, part](QDate date) {
        if (!rendering_)
            model_.editDate(part, date == kNoDatePick ? kNoDate : date.toString(kDateFormat));
    });
}

// Resets every label registered by panel, field and group, then the download question's own texts.
void MaintenanceWindow::retranslate() {
    for (auto& [label, key] : keyed_)
        label->setText(LookupText(QString::fromLatin1(key)));
    question_->retranslate();
}

void MaintenanceWindow::installShortcuts() {
    for (int gadget : {gadget::kMaintRead, gadget::kMaintDownload, gadget::kMaintReturn})
        installButtonShortcut(gadget);
    question_->installShortcuts();
}

// Limit and count always show stored values. Without an edit, the stored cycles, date text and
// signature are shown; with one, the edit's values and the signature highlight are shown instead.
void MaintenanceWindow::renderGroup(GroupControls& c, const MaintenanceGroup& stored,
                                    const MaintenanceGroupEdit* edit) {
    SetNumber(c.limit, stored.limit);
    SetNumber(c.count, stored.count);
    if (!edit) {
        SetNumber(c.cycles, stored.actualCycles);
        SetText(c.dateText, stored.lastDate);
        SetText(c.signature, stored.signature);
        return;
    }
    // A field being typed in keeps its text while it means the same number (an emptied field
    // is 0 until the next digit).
    if (c.cycles->text().toLongLong() != edit->controls.actualCycles ||
        (c.cycles->text().isEmpty() && !c.cycles->hasFocus()))
        SetNumber(c.cycles, edit->controls.actualCycles);
    const QDate picked = PickedDate(edit->controls.date);
    // Setting only on a difference avoids a needless dateChanged during render.
    if (c.date->date() != picked)
        c.date->setDate(picked);
    SetText(c.signature, edit->controls.signature);
    SetHighlight(c.signature, edit->signatureHighlighted);
}

// rendering_ brackets every write so the textChanged and dateChanged handlers skip them; seal and
// valve show the model's edits, calibration only stored data.
void MaintenanceWindow::render() {
    rendering_ = true;
    const MaintenanceData& d = model_.data();
    SetText(firmware_, d.firmware);
    SetText(electronicsId_, d.electronicsId);
    SetText(electronicsRomId_, d.electronicsRomId);
    SetText(electronicsDate_, d.electronicsProductionDate);
    SetText(adapterId_, d.adapterId);
    SetText(adapterRomId_, d.adapterRomId);
    SetText(adapterDate_, d.adapterProductionDate);
    SetNumber(adapterCycles_, d.adapterCyclesTotal);
    SetText(adapterSignature_, d.adapterSignature);
    SetNumber(device_, d.deviceNumber);
    renderGroup(seal_, d.seals, &model_.edit(MaintenancePart::Seal));
    renderGroup(valve_, d.valves, &model_.edit(MaintenancePart::Valve));
    renderGroup(calib_, d.calibration, nullptr);
    rendering_ = false;
}

// The model is opened before the timer starts, so the first tick finds it ready. hidden only stops
// the timer; the model is closed in returnClicked.
void MaintenanceWindow::shown() {
    model_.open();
    checks_.start();
}

void MaintenanceWindow::hidden() {
    checks_.stop();
}

// A hidden window does not reread; shown opens the model again anyway.
void MaintenanceWindow::refresh() {
    if (isVisible())
        model_.reread();
}

void MaintenanceWindow::readClicked() {
    model_.read(user());
}

void MaintenanceWindow::downloadClicked() {
    model_.download(user());
}

// The model's close decides whether the window may be left; on false the window stays open.
void MaintenanceWindow::returnClicked() {
    if (model_.close(user()))
        main().returnToMain();
}

// The text is the warning, a blank line, then the two hints on separate lines.
void MaintenanceWindow::prepareDownloadQuestion() {
    question_->setText(LookupText(QStringLiteral("AskDownloadMaintWarning")) +
                       QStringLiteral("\n\n") +
                       LookupText(QStringLiteral("AskDownloadMaintHints1")) + QStringLiteral("\n") +
                       LookupText(QStringLiteral("AskDownloadMaintHints2")));
}

// Other questions go to ToolWindow. While the dialog is already running a second request is
// answered no at once. The main window's title is saved, replaced for the dialog and restored
// afterwards; this window is hidden during the modal exec and brought back to the front. Only an
// exec result of 1 counts as yes.
bool MaintenanceWindow::askDownloadQuestion(DownloadQuestion which) {
    if (which != DownloadQuestion::Maintenance)
        return ToolWindow::askDownloadQuestion(which);
    if (question_->running())
        return false;
    prepareDownloadQuestion();
    const QString caption = main().windowTitle();
    main().setCaption(QStringLiteral("AskDownloadMaintTitle"));
    hide();
    const int answer = question_->exec();
    question_->hide();
    show();
    raise();
    activateWindow();
    main().setWindowTitle(caption);
    return answer == 1;
}

}  // namespace bp
