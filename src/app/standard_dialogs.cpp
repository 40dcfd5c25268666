/*
 * Builds and runs the modal dialogs laid over the client area. A DialogWindow draws a panel from a
 * DialogLayout: a caption bar, the main text, optional extra text lines and a row of buttons whose
 * gadgets belong to the shared CustomButtons set. exec shows the dialog and spins a local event
 * loop until one of its own gadgets is clicked, then returns that button's answer value. While it
 * runs, an application-wide filter drops input, shortcuts and window closing aimed anywhere else.
 * The layout functions at the end fix each standard dialog's keys, geometry, buttons and answers.
 */
#include "app/standard_dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QShortcut>

#include "files/language.h"
#include "gadget_numbers.h"
#include "station/window_ids.h"
#include "widgets/custom_button.h"

namespace bp {

namespace {

constexpr int kCaptionHeight = 30;
constexpr int kButtonWidth = 150;
constexpr int kButtonHeight = 30;
// Buttons sit this far above the panel's bottom edge.
constexpr int kButtonBottom = 50;
constexpr int kTextMargin = 20;
const QColor kPanelColour(173, 193, 212);
const QColor kCaptionColour(0, 72, 142);

// While a dialog runs, user input that is not meant for it is dropped, as is closing the program.
class ModalInputFilter : public QObject {
public:
    // The dialog is not owned; the filter lives only as long as one exec call.
    explicit ModalInputFilter(QWidget* dialog) : dialog_(dialog) {}

    // Returning true swallows the event; false lets it go on to its receiver.
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ContextMenu:
                // The top-level window passes input on to its widgets; judge it there.
                return receiver->isWidgetType() && !inside(receiver);
            // Shortcut events go to the QShortcut object, which inside() maps to its parent. The
            // dialog's Return and Escape shortcuts pass, and Alt shortcuts belonging to windows
            // behind it are swallowed.
            case QEvent::Shortcut:
                return !inside(receiver);
            // A close request to any top-level window, such as the main window's close button, is
            // ignored. Close events to child widgets pass untouched.
            case QEvent::Close:
                if (receiver->isWidgetType() && static_cast<QWidget*>(receiver)->isWindow()) {
                    event->ignore();
                    return true;
                }
                return false;
            default:
                return false;
        }
    }

private:
    // A null or non-widget object counts as outside, so its shortcut or input is dropped.
    bool inside(QObject* object) const {
        if (auto* shortcut = qobject_cast<QShortcut*>(object))
            object = shortcut->parent();
        if (!object || !object->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(object);
        return widget == dialog_ || dialog_->isAncestorOf(widget);
    }
    QWidget* dialog_;
};

}  // namespace

DialogWindow::DialogWindow(CustomButtons& buttons, DialogLayout layout, QWidget* parent)
    : OverlayWindow(layout.windowId, layout.titleKey, parent),
      buttons_(buttons),
      layout_(std::move(layout)) {
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("panel"));
    const int width = layout_.panelWidth;
    panel_->setGeometry(layout_.panelX, layout_.panelY, width, layout_.panelHeight);
    PaintBackground(panel_, kPanelColour);

    auto* bar = new QWidget(panel_);
    bar->setGeometry(0, 0, width, kCaptionHeight);
    PaintBackground(bar, kCaptionColour);
    caption_ = new QLabel(bar);
    caption_->setObjectName(QStringLiteral("caption"));
    // The caption is inset by captionX on both sides: a 530-wide panel with captionX 5 gives a
    // 520-pixel caption.
    caption_->setGeometry(layout_.captionX, 5, width - 2 * layout_.captionX, 20);
    QPalette white = caption_->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    caption_->setPalette(white);

    text_ = new QLabel(panel_);
    text_->setObjectName(QStringLiteral("text"));
    // The main text spans the panel width less 20 on each side: 490 pixels in the 530-wide
    // overwrite panel.
    text_->setGeometry(kTextMargin, layout_.textY, width - 2 * kTextMargin, layout_.textHeight);
    text_->setWordWrap(true);
    text_->setAlignment(layout_.textAlignment);
    QPalette black = text_->palette();
    black.setColor(QPalette::WindowText, Qt::black);
    text_->setPalette(black);
    if (layout_.boldText) {
        QFont bold = text_->font();
        bold.setBold(true);
        text_->setFont(bold);
    }
    for (const DialogLine& line : layout_.lines) {
        auto* label = new QLabel(panel_);
        label->setGeometry(kTextMargin, line.y, width - 2 * kTextMargin, line.height);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setPalette(black);
        lines_.push_back(label);
    }

    for (const DialogButton& b : layout_.buttons) {
        auto* canvas = new ButtonCanvas(buttons_, b.gadget, panel_);
        // Buttons sit at panelHeight minus 50. In the 210-high overwrite panel they span y 160 to
        // 190, and at x 20, 190 and 360 with width 150 they leave 20-pixel gaps.
        canvas->setGeometry(b.x, layout_.panelHeight - kButtonBottom, kButtonWidth, kButtonHeight);
        canvases_.emplace_back(canvas);
    }
    // StrongFocus lets exec's setFocus move keyboard focus onto the dialog, away from the window
    // behind.
    setFocusPolicy(Qt::StrongFocus);
    retranslate();
}

void DialogWindow::retranslate() {
    caption_->setText(LookupText(QString::fromLatin1(layout_.captionKey)));
    // With no text key (message, overwrite) the main text is left to whatever the caller set.
    if (layout_.textKey)
        text_->setText(LookupText(QString::fromLatin1(layout_.textKey)));
    // lines_ was built from layout_.lines in the same order, so index i names the same line in
    // both.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        lines_[i]->setText(LookupText(QString::fromLatin1(layout_.lines[i].key)));
}

void DialogWindow::installShortcuts() {
    for (const DialogButton& b : layout_.buttons)
        buttons_.InstallShortcut(this, b.gadget);
    if (layout_.buttons.empty())
        return;
    // Return (and Space) confirm with the first button, Escape takes the last one: a message is
    // closed with any of them.
    const int first = layout_.buttons.front().gadget;
    const int last = layout_.buttons.back().gadget;
    for (const QKeySequence& key :
         {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Space)}) {
        auto* shortcut = new QShortcut(key, this);
        // The key goes through the button set's click path, so exec receives it exactly like a
        // mouse click on that gadget.
        connect(shortcut, &QShortcut::activated, this,
                [this, first] { buttons_.PostClick(first); });
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this, last] { buttons_.PostClick(last); });
}

int DialogWindow::exec() {
    show();
    raise();
    activateWindow();
    setFocus(Qt::OtherFocusReason);

    // A nested local loop keeps the caller waiting here while the application goes on handling
    // events.
    QEventLoop loop;
    int answer = 0;
    bool answered = false;
    const QMetaObject::Connection clicked =
        connect(&buttons_, &CustomButtons::clicked, &loop, [&](int gadget) {
            for (const DialogButton& b : layout_.buttons) {
                if (b.gadget == gadget && !answered) {
                    answer = b.answer;
                    answered = true;
                    loop.exit(0);
                }
            }
        });
    // The filter lives on the stack and is removed before returning, so it blocks input only while
    // the loop runs.
    ModalInputFilter filter(this);
    qApp->installEventFilter(&filter);
    running_ = true;
    loop.exec();
    running_ = false;
    qApp->removeEventFilter(&filter);
    disconnect(clicked);
    // The answer is the layout's value for the clicked button: 1 for OK or Overwrite, 2 for the
    // other name, 0 for Cancel. It stays 0 if the loop ends without a click.
    return answer;
}

// The single OK button answers 1, and with no text key the caller supplies the message text.
DialogLayout MessageDialogLayout() {
    return {kMsgWindow, LangKey("MsgTitle"),      260,
            170,        LangKey("MsgCaptionTxt"), 5,
            nullptr,    Qt::AlignCenter,          {{gadget::kMsgOk, 155, 1}}};
}

DialogLayout LostDataDialogLayout() {
    return {kAskLostDataWindow,
            LangKey("AskLostDataTitle"),
            275,
            170,
            LangKey("AskLostDataCaptionTxt"),
            10,
            LangKey("AskLostDataAsk"),
            Qt::AlignLeft | Qt::AlignVCenter,
            {{gadget::kAskLostDataOk, 20, 1}, {gadget::kAskLostDataCancel, 290, 0}}};
}

DialogLayout QuestionDialogLayout() {
    return {kAskWindow,
            LangKey("AskTitle"),
            260,
            170,
            LangKey("AskCaptionTxt"),
            5,
            LangKey("AskContinueQuestion"),
            Qt::AlignLeft | Qt::AlignVCenter,
            {{gadget::kAskOk, 20, 1}, {gadget::kAskCancel, 290, 0}}};
}

DialogLayout DownloadDialogLayout() {
    DialogLayout layout{kAskDownloadWindow,
                        LangKey("AskDownloadTitle"),
                        260,
                        160,
                        LangKey("AskDownloadCaptionTxt"),
                        5,
                        LangKey("AskDownloadWarning"),
                        Qt::AlignLeft | Qt::AlignVCenter,
                        {{gadget::kAskDownloadOk, 20, 1}, {gadget::kAskDownloadCancel, 290, 0}}};
    // The bold warning spans y 40 to 84 and the hint line y 90 to 134, and the 200-high panel puts
    // the buttons at y 150.
    layout.lines = {{LangKey("AskDownloadHints"), 90, 44}};
    layout.panelHeight = 200;
    layout.textY = 40;
    layout.textHeight = 44;
    layout.boldText = true;
    return layout;
}

DialogLayout OverwriteDialogLayout() {
    DialogLayout layout{kAskOverwriteWindow,
                        LangKey("AskOverwriteTitle"),
                        237,
                        150,
                        LangKey("AskOverwriteCaptionTxt"),
                        5,
                        nullptr,
                        Qt::AlignLeft | Qt::AlignVCenter,
                        {{gadget::kAskOverwriteOverwrite, 20, 1},
                         {gadget::kAskOverwriteOtherName, 190, 2},
                         {gadget::kAskOverwriteCancel, 360, 0}}};
    // The bold main text (y 38 to 66) holds the caller's file name, followed by the hints (70 to
    // 114), the question (118 to 144) and the buttons at y 160.
    layout.lines = {{LangKey("AskOverwriteHints"), 70, 44}, {LangKey("AskOverwriteAsk"), 118, 26}};
    layout.panelWidth = 530;
    layout.panelHeight = 210;
    layout.textY = 38;
    layout.textHeight = 28;
    layout.boldText = true;
    return layout;
}

}  // namespace bp
