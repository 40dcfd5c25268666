/*
 * Builds the calibration counter dialog that lies over the calibration window: five labelled rows
 * (two shown-only fields, plus editable cycles, date and signature), a progress bar, four buttons
 * and a pre-built confirmation dialog. Edits go straight to CalibModel, which returns the text it
 * keeps. The model's countersChanged signal redraws every field through renderCounters. A 500 ms
 * timer, started by prepare and after a download and stopped when the window is left, enables the
 * download button only while the model allows a download. askDownloadQuestion replaces the shared
 * download question with the confirmation dialog.
 */
#include "calibration/calib_downup_window.h"

#include <QDateEdit>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

#include "app/main_window.h"
#include "app/standard_dialogs.h"
#include "calibration/calib_window.h"
#include "config/config_model.h"
#include "files/language.h"
#include "gadget_numbers.h"
#include "station/station.h"
#include "station/window_ids.h"
#include "widgets/custom_button.h"

namespace bp {

namespace {

const QColor kPanelColour(173, 193, 212);
const QColor kCaptionColour(0, 72, 142);
const QString kDateDisplay = QStringLiteral("dd.MM.yyyy");
constexpr int kButtonCheckMs = 500;

// Answer 1 is the OK button at x 20 and answer 0 is Cancel at x 290. There is no initial text; the
// constructor sets it.
DialogLayout ConfirmationLayout() {
    return {kAskDownloadCalibWindow,
            LangKey("AskDownloadCalibTitle"),
            260,
            170,
            LangKey("AskDownloadCalibCaptionTxt"),
            5,
            nullptr,
            Qt::AlignLeft | Qt::AlignVCenter,
            {{gadget::kAskDownloadCalibOk, 20, 1}, {gadget::kAskDownloadCalibCancel, 290, 0}}};
}

}  // namespace

CalibDownUpWindow::CalibDownUpWindow(const ToolContext& context, CalibModel& model,
                                     CalibWindow& calib, QWidget* parent)
    : ToolWindow(kCalibDownUpWindow, LangKey("CalibDownUpTitle"), context, parent),
      model_(model),
      calib_(calib) {
    // Fixed client coordinates. Rows are 40 px apart from y 40, so row r sits at 40 + 40·r; row 2
    // (last calibration) is at y 120, where the date edit is placed.
    auto* frame = new QWidget(this);
    frame->setGeometry(250, 60, 515, 250);
    PaintBackground(frame, kPanelColour);
    auto* bar = new QWidget(frame);
    bar->setGeometry(0, 0, 515, 20);
    PaintBackground(bar, kCaptionColour);
    auto* caption = new QLabel(LookupText(QStringLiteral("CalibDownUpCalibCaption")), bar);
    caption->setGeometry(5, 0, 505, 20);
    QPalette white = caption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    caption->setPalette(white);

    const char* keys[5] = {"CalibDownUpCalibMaxCycles", "CalibDownUpCalibActualCycles",
                           "CalibDownUpCalibLastCalib", "CalibDownUpCalibSignature",
                           "CalibDownUpCalibActualCalibCounter"};
    for (int r = 0; r < 5; ++r) {
        auto* label = new QLabel(LookupText(QLatin1String(keys[r])), frame);
        label->setGeometry(20, 40 + 40 * r, 300, 26);
    }
    // Makes the sunken, right-aligned, read-only value field of a row; used for rows 0 (maximum
    // cycles) and 4 (counter).
    auto shownOnly = [frame](int row) {
        auto* field = new QLabel(frame);
        field->setGeometry(330, 40 + 40 * row, 160, 26);
        field->setFrameShape(QFrame::Panel);
        field->setFrameShadow(QFrame::Sunken);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return field;
    };
    maxCycles_ = shownOnly(0);
    actualCycles_ = new QLineEdit(frame);
    actualCycles_->setGeometry(330, 80, 160, 26);
    actualCycles_->setAlignment(Qt::AlignRight);
    actualCycles_->setObjectName(QStringLiteral("actualCycles"));
    // textEdited fires only on user typing, not on setText, so writing the model's text back does
    // not call the model again. The field is reset only when the model kept a different text, so
    // unchanged input keeps its caret.
    connect(actualCycles_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = model_.editActualCycles(text);
        if (kept != text)
            actualCycles_->setText(kept);
    });
    date_ = new QDateEdit(frame);
    date_->setGeometry(330, 120, 160, 26);
    date_->setDisplayFormat(kDateDisplay);
    // The minimum date stands for "no date": while the date equals the minimum, QDateEdit shows
    // the special value text instead.
    date_->setMinimumDate(kNoDateValue);
    date_->setSpecialValueText(kNoDate);
    date_->setCalendarPopup(true);
    date_->setObjectName(QStringLiteral("lastCalibration"));
    // dateChanged also fires on setDate from renderCounters. rendering_ stops that echo; a
    // differing echoed date would otherwise count as a new calibration date and clear the
    // signature.
    connect(date_, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        if (!rendering_)
            model_.editDate(DateFieldText(date));
    });
    signature_ = new QLineEdit(frame);
    signature_->setGeometry(330, 160, 160, 26);
    signature_->setMaxLength(kSignatureLength);
    signature_->setObjectName(QStringLiteral("signature"));
    // The plain palette is saved so renderCounters can go back to it after the highlight ends.
    signaturePalette_ = signature_->palette();
    connect(signature_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = model_.editSignature(text);
        if (kept != text)
            signature_->setText(kept);
    });
    counter_ = shownOnly(4);

    // Registered with the base, which keeps the bar hidden except between 0 and 100.
    progress_ = new QProgressBar(this);
    progress_->setGeometry(250, 330, 515, 22);
    progress_->setRange(0, 100);
    setProgressBar(progress_);

    auto* line = new QFrame(this);
    line->setGeometry(0, 490, kClientWidth, 5);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // Buttons are 162 px apart (150 + 12) from x 20: download at 20, read at 182, back at 344.
    // Return is right-aligned at kClientWidth − 170.
    int x = 20;
    for (const auto& [g, run] : std::initializer_list<std::pair<int, std::function<void()>>>{
             {gadget::kCalibDownUpDownload, [this] { download(); }},
             {gadget::kCalibDownUpRead, [this] { reread(); }},
             {gadget::kCalibDownUpBack, [this] { back(); }},
             {gadget::kCalibDownUpReturn, [this] { closeDialog(); }}}) {
        ButtonCanvas* canvas = addButton(g, run);
        // The size of the records' button template; they load after the windows exist.
        const QSize size(150, 30);
        const int left = g == gadget::kCalibDownUpReturn ? kClientWidth - 20 - size.width() : x;
        canvas->setGeometry(left, 505, size.width(), size.height());
        x += size.width() + 12;
    }

    // Parented to the main client area rather than to this window, so it can be shown while this
    // window is hidden during the question.
    confirmation_ = new DialogWindow(buttons(), ConfirmationLayout(), main().clientArea());
    main().registerWindow(confirmation_);
    confirmation_->setText(LookupText(QStringLiteral("AskDownloadCalibWarning")) +
                           QStringLiteral("\n\n") +
                           LookupText(QStringLiteral("AskDownloadCalibHints")));
    // Warning and hints together need more room than a one-line question.
    QWidget* panel = confirmation_->panel();
    // The panel moves up 45 and grows 90, keeping its centre. The buttons move down the full 90 to
    // stay at its bottom edge.
    panel->setGeometry(panel->x(), panel->y() - 45, panel->width(), panel->height() + 90);
    confirmation_->textLabel()->setGeometry(20, 40, 420, 155);
    confirmation_->textLabel()->setWordWrap(true);
    for (ButtonCanvas* canvas : panel->findChildren<ButtonCanvas*>())
        canvas->move(canvas->x(), canvas->y() + 90);

    timer_.setInterval(kButtonCheckMs);
    connect(&timer_, &QTimer::timeout, this, &CalibDownUpWindow::checkDownloadButton);
    connect(&model_, &CalibModel::countersChanged, this, &CalibDownUpWindow::renderCounters);
    // A lost link sends the user back to the calibration window only while this dialog is on
    // screen.
    connect(&model_, &CalibModel::linkLost, this, [this] {
        if (isVisible())
            back();
    });
}

// confirmation_ is a QPointer, so its shortcuts are skipped once the dialog is gone.
void CalibDownUpWindow::installShortcuts() {
    for (int g : {gadget::kCalibDownUpDownload, gadget::kCalibDownUpRead, gadget::kCalibDownUpBack,
                  gadget::kCalibDownUpReturn})
        installButtonShortcut(g);
    if (confirmation_)
        confirmation_->installShortcuts();
}

// downloadEnabled_ is set to match the disabled button, so the next timer check changes the button
// only when downloading is allowed.
void CalibDownUpWindow::prepare() {
    buttons().Disable(gadget::kCalibDownUpDownload, true);
    downloadEnabled_ = 0;
    timer_.start();
}

// The calibration window is hidden before this one shows. Download stays disabled until the
// timer's next check. The model reloads the counters from the calibration data before they are
// drawn.
void CalibDownUpWindow::open() {
    calib_.hide();
    show();
    raise();
    main().setCurrentWindow(kCalibDownUpWindow);
    main().setCaption(QStringLiteral("CalibDownUpTitle"));
    buttons().Disable(gadget::kCalibDownUpDownload, true);
    downloadEnabled_ = 0;
    model_.openDialog();
    renderCounters();
}

// The button is touched only when the allowed state differs from the last one set. The initial −1
// makes the first check set it either way.
void CalibDownUpWindow::checkDownloadButton() {
    const int allowed = model_.downloadAllowed() ? 1 : 0;
    if (allowed == downloadEnabled_)
        return;
    downloadEnabled_ = allowed;
    buttons().Disable(gadget::kCalibDownUpDownload, allowed == 0);
}

// Falls back to the shared question for any other kind, when there is no confirmation dialog, or
// while it is already running, so its exec is never entered twice. The main window's translated
// title is saved and put back unchanged. This window hides while the dialog is shown and comes
// back to the front afterwards.
bool CalibDownUpWindow::askDownloadQuestion(DownloadQuestion which) {
    if (which != DownloadQuestion::Calibration || !confirmation_ || confirmation_->running())
        return ToolWindow::askDownloadQuestion(which);
    const QString caption = main().windowTitle();
    main().setCaption(QStringLiteral("AskDownloadCalibTitle"));
    hide();
    const int answer = confirmation_->exec();
    confirmation_->hide();
    show();
    raise();
    activateWindow();
    main().setWindowTitle(caption);
    return answer == 1;
}

// The timer stops so the check cannot toggle the button during the model's download, which shows
// dialogs and pauses. Afterwards, whatever the result, the button is disabled and this window is
// shown again. The caption is reset and the timer restarts to enable the button once the rule
// allows.
void CalibDownUpWindow::download() {
    timer_.stop();
    model_.download(user());
    buttons().Disable(gadget::kCalibDownUpDownload, true);
    downloadEnabled_ = 0;
    show();
    main().setCaption(QStringLiteral("CalibDownUpTitle"));
    renderCounters();
    timer_.start();
}

void CalibDownUpWindow::reread() {
    model_.reread(user());
    renderCounters();
}

// Stays in the dialog when the model refuses to close, for instance when the user keeps unsaved
// edits.
void CalibDownUpWindow::closeDialog() {
    if (!model_.close(user()))
        return;
    main().returnToMain();
}

void CalibDownUpWindow::back() {
    hide();
    calib_.returnFromDownUp();
}

// Leaving the dialog attaches the connection tick handler and ends the button check.
void CalibDownUpWindow::hidden() {
    station().ticks.attach(TickHandler::Connection);
    timer_.stop();
}

// rendering_ blocks the date edit's echo into the model. The two line edits are set only when
// their text differs, so the caret is not reset while the user types. The palette is rebuilt from
// the saved one every time, so the highlight disappears once the model stops asking for it.
void CalibDownUpWindow::renderCounters() {
    rendering_ = true;
    maxCycles_->setText(model_.maxCyclesText());
    counter_->setText(model_.counterText());
    if (actualCycles_->text() != model_.actualCyclesText())
        actualCycles_->setText(model_.actualCyclesText());
    date_->setDate(DateFieldValue(model_.dateText()));
    if (signature_->text() != model_.signatureText())
        signature_->setText(model_.signatureText());
    QPalette p = signaturePalette_;
    if (model_.signatureHighlighted())
        p.setColor(QPalette::Base, kNewSignatureColour);
    signature_->setPalette(p);
    rendering_ = false;
}

}  // namespace bp
