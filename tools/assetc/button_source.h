// Button descriptions (readable text, one file per button) and the gadget list: compiled to the
// 1546-byte button files and the gadget reference file whose line number is the gadget number.
#pragma once

#include "files/button_record.h"

#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace bp::assetc {

// One entry of the gadget list: the window it belongs to, the name of its constant in the
// generated header and the button file it uses.
struct GadgetEntry {
    QString window;
    QString constant;
    QString button;
};

struct GadgetList {
    std::vector<GadgetEntry> gadgets;  // index = gadget number
    QStringList errors;
};

// "window constant button" lines; ";" starts a comment. Constants and (window, button) pairs
// must be unique, names made of letters, digits and "_".
GadgetList ParseGadgetList(const QString& text, const QString& name);

// Sections of a description: "" for the button itself, "line 0".."line 2" for the text lines.
using Description = QMap<QString, QMap<QString, QString>>;

// Parses "key = value" lines under optional "[line N]" headers. Errors name file and line.
Description ParseDescription(const QString& text, const QString& name, QStringList& errors);

// Lays `own` over `base` (a template named by "inherit"): own keys win, section by section.
Description Merge(const Description& base, const Description& own);

// Builds the record. Every key must be known and every value valid; `pictureSize` tells the size
// of a picture in the Gadgets folder (none when no such picture is drawn).
std::optional<ButtonRecord> BuildRecord(
    const Description& d, const QString& name,
    const std::function<std::optional<QSize>(const QString&)>& pictureSize, QStringList& errors);

// The reference file's text: one "<button>_<gadget number>" line per gadget, CR LF ended.
QByteArray EncodeReferenceFile(const GadgetList& list);

// Compiles BUTTONS_DIR (gadgets.txt, templates/*.txt, <folder>/<button>.txt) into GADGETS_DIR.
QStringList CompileButtonTree(const QString& buttonsDir, const QString& gadgetsDir);

}  // namespace bp::assetc
