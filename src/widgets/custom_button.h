// Custom buttons: canvas widgets whose look comes from button files, the gadget reference file
// that assigns a button file to every gadget number, the mouse states and the completed click.
#pragma once

#include <QChar>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "files/button_record.h"

class QShortcut;

namespace bp {

// Looks a language key up; an unknown key gives an empty text.
using TextLookup = std::function<QString(const QString& key)>;

// Mouse events as the button event filter sees them. All non-zero: the filter returns the event
// type for everything but a completed click.
enum class ButtonEvent : int {
    MouseEnter = 1,
    MouseLeave = 2,
    LeftButtonDown = 3,
    LeftButtonUp = 4,
    LeftClick = 5,
    Other = 6,
};

// A caption with its "&" marks removed and the position of the marked letter.
struct CaptionText {
    QString text;            // every "&" removed
    int mnemonicIndex = -1;  // index in `text` of the letter after the first "&", or -1
    QChar letter;            // that letter as written (0 when none)
};
CaptionText StripMnemonic(const QString& caption);

// Point sizes found by the text-height fit, remembered per face and height (the fit measures
// the face at every size from 4 up, too slow to repeat on every redraw).
class FontFitCache {
public:
    int PointSize(const QString& face, int pixelHeight);

private:
    QHash<QString, int> sizes_;
};

// A button record with its loaded pictures.
struct LoadedButton {
    ButtonRecord record;
    QImage background;  // null when none
    QImage icon;        // null when none
};

// Largest width or height of a button picture: no button is larger than a screen, and a forged
// size in a button file must not turn into a huge allocation.
inline constexpr int kMaxButtonSide = 2048;

// Composes the button's picture (background or black, text lines, icon) at its record's size,
// without state filters. Null when the record's size is not usable (0 or beyond kMaxButtonSide).
QImage ComposeButtonPicture(const LoadedButton& button, const TextLookup& lookup,
                            FontFitCache& fonts);

class CustomButtons;

// The drawing surface of one custom button, created by a window at its position with a global
// gadget number. It registers itself with `buttons` and shows what they draw for that number.
class ButtonCanvas : public QWidget {
    Q_OBJECT
public:
    ButtonCanvas(CustomButtons& buttons, int gadget, QWidget* parent = nullptr);
    ~ButtonCanvas() override;

    int gadget() const { return gadget_; }
    // The picture on show (empty until a button record is drawn).
    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& picture);
    QSize sizeHint() const override;

    // As if the user clicked: a completed click when the button is enabled (keyboard shortcuts).
    void click();

signals:
    // A completed left click on the enabled button.
    void clicked(int gadget);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class CustomButtons;
    QPointer<CustomButtons> buttons_;
    int gadget_;
    QImage picture_;
    bool pressedHere_ = false;
};

// The custom buttons of the program: the records loaded from the reference file, indexed by
// gadget number, and the canvases the windows created. One per program (owned by the start-up
// context); tests make their own.
class CustomButtons : public QObject {
    Q_OBJECT
public:
    // Texts come from `lookup`; without one, from the program's current language table.
    explicit CustomButtons(TextLookup lookup = {}, QObject* parent = nullptr);
    ~CustomButtons() override;

    void SetTextLookup(TextLookup lookup);

    // Loads the gadget reference file and every button file it names, then draws every button.
    // 1 on success. On a missing reference file, background picture or icon, or a record without
    // a canvas, the fatal message is shown and the program ends; with a fatal-message hook
    // installed the call returns 0 instead.
    int LoadGadgetReferences(const QString& referenceFile);

    // The record of a gadget, or nullptr when it has no button file.
    const ButtonRecord* FindRecord(int gadget) const;
    // The canvas registered under a gadget number, or nullptr.
    ButtonCanvas* Canvas(int gadget) const;

    // Composes, filters and shows the button. 1 drawn; 0 when the gadget has no record or no
    // canvas (any more).
    int DrawButton(int gadget);
    // Draws every button again, e.g. after the language changed.
    void RedrawAll();

    // The button event filter: 0 exactly for a completed left click on an enabled custom button,
    // else the event type. Updates the hover and pressed states and redraws on a change.
    int ButtonEventFilter(int gadget, ButtonEvent event);

    // Runs a completed click through the filter, as a click on the canvas does; emits clicked()
    // when it counts. True when it counted.
    bool PostClick(int gadget);

    void Disable(int gadget, bool disabled);     // state 3, or 0
    void ShowPressed(int gadget, bool pressed);  // state 2, or 0
    int State(int gadget) const;                 // 0..3; 0 without a record
    void ShowIcon(int gadget, bool shown);
    bool IconShown(int gadget) const;

    // Loads another background picture or icon (relative to the reference file's folder) and
    // redraws. 1 on success; a file that cannot be loaded is fatal as at loading (0 with a hook).
    int ReplaceBackground(int gadget, const QString& file);
    int ReplaceIcon(int gadget, const QString& file);

    // Radio groups are `count` consecutive gadgets from `first`: the icon marks the selected one.
    void RadioGroupSet(int first, int count, int selected);
    // After a completed click on `clicked`, a member of the group, that member is selected.
    void RadioGroupClick(int first, int count, int clicked);
    // After a completed click: the icon flag is inverted.
    void ToggleClick(int gadget);

    // The upper-cased letter after the first "&" of the looked-up caption when the mnemonic flag
    // is set; 0 otherwise (no "&", "&" last, no record).
    QChar ShortcutLetter(int gadget) const;
    // Binds Alt + the shortcut letter in `window` to a click of the button. nullptr when the
    // button has no letter. The shortcut belongs to `window`.
    QShortcut* InstallShortcut(QWidget* window, int gadget);

signals:
    // A completed left click on an enabled button (from the mouse, click() or PostClick()).
    void clicked(int gadget);

private:
    friend class ButtonCanvas;
    struct Entry;

    void Register(ButtonCanvas* canvas);
    void Unregister(ButtonCanvas* canvas);
    Entry* Find(int gadget) const;
    bool LoadBackground(Entry& entry, const QString& file);
    bool LoadIcon(Entry& entry, const QString& file);
    int Redraw(Entry& entry, bool canvasRequired = false);
    void SetState(Entry& entry, int state);
    void Deliver(int gadget);

    TextLookup lookup_;
    FontFitCache fonts_;
    QString folder_;
    std::vector<std::unique_ptr<Entry>> entries_;
    QHash<int, Entry*> index_;
    QHash<int, QPointer<ButtonCanvas>> canvases_;
};

}  // namespace bp
