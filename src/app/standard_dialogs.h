// The message, question, lost-data, download and overwrite dialogs: pre-created windows of the
// client area's size with a centred panel, laid over the window that asks, each running its own
// modal loop until the user answers with a button or its Alt shortcut.
#pragma once

#include <QLabel>
#include <QPointer>
#include <vector>

#include "app/overlay_window.h"

namespace bp {

class ButtonCanvas;
class CustomButtons;

struct DialogButton {
    int gadget;  // global gadget number of the custom button
    int x;       // position in the panel
    int answer;  // what the dialog returns for it
};

// A further fixed text of a dialog, below the caption bar.
struct DialogLine {
    const char* key;
    int y;
    int height;
};

struct DialogLayout {
    int windowId;
    const char* titleKey;  // the main window's caption while the dialog is shown
    int panelX;
    int panelY;
    const char* captionKey;  // text on the caption bar
    int captionX;
    const char* textKey;  // initial text, nullptr for none
    Qt::Alignment textAlignment;
    std::vector<DialogButton> buttons;
    std::vector<DialogLine> lines = {};
    int panelWidth = 460;
    int panelHeight = 180;
    // Place of the settable text in the panel.
    int textY = 50;
    int textHeight = 60;
    bool boldText = false;
};

class DialogWindow : public OverlayWindow {
    Q_OBJECT
public:
    DialogWindow(CustomButtons& buttons, DialogLayout layout, QWidget* parent = nullptr);

    void setText(const QString& text) { text_->setText(text); }
    QString text() const { return text_->text(); }
    // Looks the caption and the initial text up again.
    void retranslate();
    // Alt + the mnemonic letter of every button's caption clicks it.
    void installShortcuts();

    // Shows the dialog (raised over its siblings) and runs the modal loop: every user input
    // outside the dialog is swallowed, timers keep running. Returns the answer of the button
    // that ended the loop. The dialog stays shown; the caller hides it.
    int exec();
    bool running() const { return running_; }

    const DialogLayout& layout() const { return layout_; }
    QWidget* panel() const { return panel_; }
    QLabel* textLabel() const { return text_; }

private:
    CustomButtons& buttons_;
    DialogLayout layout_;
    QWidget* panel_ = nullptr;
    QLabel* caption_ = nullptr;
    QLabel* text_ = nullptr;
    std::vector<QLabel*> lines_;
    std::vector<QPointer<ButtonCanvas>> canvases_;
    bool running_ = false;
};

// The three layouts; gadget numbers come from the gadget reference file's list.
DialogLayout MessageDialogLayout();
DialogLayout LostDataDialogLayout();
DialogLayout QuestionDialogLayout();
// The configuration download question and the overwrite question (its text is the file name).
DialogLayout DownloadDialogLayout();
DialogLayout OverwriteDialogLayout();

}  // namespace bp
