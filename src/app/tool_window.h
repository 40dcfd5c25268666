// The base of every tool window: its own user side (the shell's dialogs owned by this window,
// its own progress bar and busy animation), shown/hidden hooks where the periodic handler is
// attached and detached, and button dispatch that hears only this window's canvases.
#pragma once

#include <QPointer>
#include <functional>

#include "app/overlay_window.h"
#include "station/user_side.h"

class QProgressBar;

namespace bp {

class ButtonCanvas;
class CustomButtons;
class MainWindow;
class ToolWindow;
struct GuiKit;
struct Station;

// What a tool window is built with.
struct ToolContext {
    Station& station;
    GuiKit& kit;
    CustomButtons& buttons;
    MainWindow& main;
};

// A window's answers to the sequences: questions and messages through the shell's dialogs with
// this window as their owner; download and overwrite questions, progress and busy through the
// window's own overridable parts.
class WindowUserSide final : public UserSide {
public:
    explicit WindowUserSide(ToolWindow& window) : window_(window) {}

    bool ask(const QString& textKey) override;
    bool askLostData(const QString& textKey) override;
    void message(const QString& textKey) override;
    bool askDownload(DownloadQuestion which) override;
    OverwriteAnswer askOverwrite(const QString& fileName) override;
    QString chooseSaveFile(const FileChoice& choice) override;
    QString chooseOpenFile(const FileChoice& choice) override;
    void progress(int percent) override;
    void busy(bool on) override;
    void pause(int msecs) override;

private:
    ToolWindow& window_;
};

class ToolWindow : public OverlayWindow {
    Q_OBJECT
public:
    ToolWindow(int windowId, const char* titleKey, const ToolContext& context,
               QWidget* parent = nullptr);
    ~ToolWindow() override;

    Station& station() const { return context_.station; }
    GuiKit& kit() const { return context_.kit; }
    CustomButtons& buttons() const { return context_.buttons; }
    MainWindow& main() const { return context_.main; }
    const ToolContext& context() const { return context_; }

    // This window's user side, handed to the model's sequences.
    UserSide& user() { return user_; }

    // Creates the canvas of `gadget` on `parent` (this window by default) and routes its
    // completed clicks to `onClick`. Only this window's canvases reach its handlers.
    ButtonCanvas* addButton(int gadget, std::function<void()> onClick, QWidget* parent = nullptr);
    // Alt + the mnemonic of the button's caption clicks it while this window is in front.
    void installButtonShortcut(int gadget);

    // The parts of the user side a window may answer itself. Defaults: the shell's shared
    // download and overwrite questions, the progress bar set with setProgressBar, no busy
    // animation.
    virtual bool askDownloadQuestion(DownloadQuestion which);
    virtual OverwriteAnswer askOverwriteQuestion(const QString& fileName);
    virtual void showProgress(int percent);
    virtual void showBusy(bool on);
    // File dialogs; tests replace them to answer without a screen.
    virtual QString chooseSaveFile(const FileChoice& choice);
    virtual QString chooseOpenFile(const FileChoice& choice);

    // Called by the main window when the tool is opened and when it is left (not when a dialog
    // hides it for a while).
    void enter() { shown(); }
    void leave() { hidden(); }

protected:
    // The tool was opened or left: attach and detach the periodic handler here (through the
    // station's tick owner), start and stop the window's own timers.
    virtual void shown() {}
    virtual void hidden() {}

    // Shows `bar` for the running action's progress (hidden at 0 and after 100).
    void setProgressBar(QProgressBar* bar);

private:
    ToolContext context_;
    WindowUserSide user_;
    QPointer<QProgressBar> progressBar_;
};

}  // namespace bp
