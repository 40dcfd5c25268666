/*
 * Implements the tool-window base and its user side. Each WindowUserSide call goes one of two
 * ways: to the main window's shared dialogs, with this window's id as owner, or to a virtual hook
 * on ToolWindow that a subclass may override. The window keeps its context by value and builds its
 * user side around itself, so user() can be handed to the model as soon as construction ends.
 * Progress reaches the screen only through a bar registered with setProgressBar, held in a
 * QPointer.
 */
#include "app/tool_window.h"

#include <QEventLoop>
#include <QFileDialog>
#include <QProgressBar>
#include <QTimer>

#include "app/main_window.h"
#include "files/language.h"
#include "widgets/custom_button.h"

namespace bp {

namespace {

// With no proposed name the dialog starts in the folder itself. Otherwise the two are joined with
// a slash: folder "/data" and name "a.cfg" give "/data/a.cfg".
QString StartPath(const FileChoice& choice) {
    if (choice.proposedName.isEmpty())
        return choice.folder;
    return choice.folder + QLatin1Char('/') + choice.proposedName;
}

}  // namespace

// Only an answer of 1 counts as yes; every other value returned by the dialog gives false.
bool WindowUserSide::ask(const QString& textKey) {
    return window_.main().ask(LookupText(textKey), window_.windowId()) == 1;
}

bool WindowUserSide::askLostData(const QString& textKey) {
    return window_.main().askLostData(LookupText(textKey), window_.windowId()) == 1;
}

void WindowUserSide::message(const QString& textKey) {
    window_.main().message(LookupText(textKey), window_.windowId());
}

// Goes through the window's virtual hook rather than the main window, so a subclass can answer
// with its own dialog.
bool WindowUserSide::askDownload(DownloadQuestion which) {
    return window_.askDownloadQuestion(which);
}

OverwriteAnswer WindowUserSide::askOverwrite(const QString& fileName) {
    return window_.askOverwriteQuestion(fileName);
}

QString WindowUserSide::chooseSaveFile(const FileChoice& choice) {
    return window_.chooseSaveFile(choice);
}

QString WindowUserSide::chooseOpenFile(const FileChoice& choice) {
    return window_.chooseOpenFile(choice);
}

void WindowUserSide::progress(int percent) {
    window_.showProgress(percent);
}

void WindowUserSide::busy(bool on) {
    window_.showBusy(on);
}

void WindowUserSide::pause(int msecs) {
    // Painting and timers go on; the user's input waits until the sequence is done.
    QEventLoop loop;
    // The single shot is bound to this loop object, so it ends only this nested loop, after
    // `msecs`.
    QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// user_ only stores the reference here; the window's virtual hooks are reached later, when the
// user side's methods are called.
ToolWindow::ToolWindow(int windowId, const char* titleKey, const ToolContext& context,
                       QWidget* parent)
    : OverlayWindow(windowId, titleKey, parent), context_(context), user_(*this) {}

ToolWindow::~ToolWindow() = default;

// With an empty onClick no connection is made, so the canvas's clicks reach no handler of this
// window. The click's int argument is dropped. Because this window is the connection's context,
// the moved handler lives only as long as the window.
ButtonCanvas* ToolWindow::addButton(int gadget, std::function<void()> onClick, QWidget* parent) {
    auto* canvas = new ButtonCanvas(context_.buttons, gadget, parent ? parent : this);
    if (onClick)
        connect(canvas, &ButtonCanvas::clicked, this, [run = std::move(onClick)](int) { run(); });
    return canvas;
}

void ToolWindow::installButtonShortcut(int gadget) {
    context_.buttons.InstallShortcut(this, gadget);
}

bool ToolWindow::askDownloadQuestion(DownloadQuestion which) {
    return context_.main.askDownload(which, windowId());
}

OverwriteAnswer ToolWindow::askOverwriteQuestion(const QString& fileName) {
    return context_.main.askOverwrite(fileName, windowId());
}

// Without a registered bar, or once it has been destroyed, progress is dropped. The bar is visible
// only strictly between 0 and 100: 0 and 100 both hide it, 50 shows it half full. repaint() paints
// at once, so the bar updates even while a long action keeps the event loop busy.
void ToolWindow::showProgress(int percent) {
    if (!progressBar_)
        return;
    progressBar_->setValue(percent);
    progressBar_->setVisible(percent > 0 && percent < 100);
    progressBar_->repaint();
}

// No busy animation by default; `on` is not used.
void ToolWindow::showBusy(bool /*on*/) {}

// DontConfirmOverwrite stops Qt's own overwrite prompt, so an existing file is left for the caller
// to handle. A cancelled dialog returns an empty string.
QString ToolWindow::chooseSaveFile(const FileChoice& choice) {
    return QFileDialog::getSaveFileName(this, LookupText(choice.titleKey), StartPath(choice),
                                        choice.pattern, nullptr, QFileDialog::DontConfirmOverwrite);
}

QString ToolWindow::chooseOpenFile(const FileChoice& choice) {
    return QFileDialog::getOpenFileName(this, LookupText(choice.titleKey), StartPath(choice),
                                        choice.pattern);
}

// A new bar starts hidden until showProgress gets a value between 0 and 100. Passing nullptr turns
// progress display off.
void ToolWindow::setProgressBar(QProgressBar* bar) {
    progressBar_ = bar;
    if (bar)
        bar->hide();
}

}  // namespace bp
