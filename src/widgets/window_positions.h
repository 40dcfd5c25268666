// Saving and restoring a window's position, size and state in the settings file, with the column
// widths of its lists, the positions of its splitters and the selected tabs of its tab panels.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

class QWidget;

namespace bp {

class SettingsFile;

// The window states as stored under "s".
enum SavedWindowState : int {
    kWindowNormal = 0,
    kWindowMinimised = 1,
    kWindowMaximised = 2,
};

// The saved position corrected for a single display, so a window never opens out of reach:
// x beyond the display's width or more than a quarter of it left of the display becomes a quarter
// of the width; y beyond its height less 20 or more than an eighth of it above the display an
// eighth of the height. With several displays the position is used as saved.
QPoint CorrectSavedPosition(QPoint saved, const QRect& display, int displayCount);

// Writes the window section (x, y, w, h only in the normal state, so the last normal place
// survives a maximised or minimised save; s always) and the sections of the lists, file lists,
// splitters and tab panels inside the window that carry a gadget number:
//   "Li_GadgetNr_" + n       "Width_" + col, "Align_" + col, "Sort_" + col (only with a marker)
//   "ExpList_GadgetNr_" + n  "Width_" + col       (views on a file system model)
//   "Spl_GadgetNr_" + n      "Pos"
//   "Pan_GadgetNr_" + n      "Tab"
// A missing window is a programming error: the fatal message, then the end of the program.
void SaveWindowPosition(QWidget* window, const SettingsFile& settings, const QString& section);

// SaveWindowPosition, then closes the window; then enables and activates `returnTo`, or, when it
// is nullptr, ends the event loop (the end of the program).
void SaveWindow(QWidget* window, const SettingsFile& settings, const QString& section,
                QWidget* returnTo);

// Reads the window section (x and y 0 when missing, corrected for a single display; a missing or
// 0 width or height keeps the current one), places and sizes the window, sets its state, shows
// it, restores the gadget sections and redraws it. Without a saved section the window opens at
// 0, 0 in its current size.
void RestoreWindow(QWidget* window, const SettingsFile& settings, const QString& section);

// Only the gadget sections (lists, file lists, splitters, tab panels) of the window.
void SaveWindowGadgets(QWidget* window, const SettingsFile& settings);
void RestoreWindowGadgets(QWidget* window, const SettingsFile& settings);

// Redraws the window at once (after a dialog closed over it).
void RedrawNow(QWidget* window);

}  // namespace bp
