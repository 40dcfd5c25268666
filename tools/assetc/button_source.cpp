/*
 * Compiles a directory of button description texts into one binary .btn record per button, plus a
 * reference file that numbers the gadgets. CompileButtonTree reads gadgets.txt through
 * ParseGadgetList, collects the sizes of pictures drawn into Gadgets/ and finds each description
 * outside templates/. The gadget list and the descriptions must name each other both ways before
 * any record is built. Each description is then parsed, merged over its inherited template,
 * checked and converted by BuildRecord, and written out. All problems go into one string list, and
 * the reference file is written only if that list stays empty.
 */
#include "button_source.h"

#include "pictures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace bp::assetc {
namespace {

const QRegularExpression kName(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));

// Surrounding blanks are ignored. On a non-numeric or empty string the result is false and out
// receives toInt's failure value, 0.
bool ParseInt(const QString& s, int& out) {
    bool ok = false;
    out = s.trimmed().toInt(&ok);
    return ok;
}

// Accepts yes/1 and no/0 in any letter case. On anything else out keeps its value and false is
// returned.
bool ParseFlag(const QString& s, int& out) {
    const QString v = s.trimmed().toLower();
    if (v == QLatin1String("yes") || v == QLatin1String("1")) {
        out = 1;
        return true;
    }
    if (v == QLatin1String("no") || v == QLatin1String("0")) {
        out = 0;
        return true;
    }
    return false;
}

// simplified collapses runs of whitespace, so "3   4" gives two parts. A single number or a third
// part fails.
bool ParsePair(const QString& s, int& a, int& b) {
    const QStringList parts = s.simplified().split(QLatin1Char(' '));
    return parts.size() == 2 && ParseInt(parts[0], a) && ParseInt(parts[1], b);
}

// "#RRGGBB" to the record's colour word: red in the low byte, then green, then blue.
bool ParseColour(const QString& s, std::uint32_t& out) {
    const QString v = s.trimmed();
    if (v.size() != 7 || !v.startsWith(QLatin1Char('#')))
        return false;
    bool ok = false;
    const unsigned rgb = v.mid(1).toUInt(&ok, 16);
    if (!ok)
        return false;
    // Swaps the outer bytes: "#112233" gives rgb 0x112233 and the word 0x332211, so red 0x11 ends
    // up in the low byte.
    out = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

}  // namespace

// Each line that is neither blank nor a ';' comment must hold three names: window, constant and
// button. A failing line is reported with its 1-based number and skipped. The remaining gadgets
// keep their file order, which later numbers the reference file. A constant repeated on a later
// line is rejected there, so its first use wins.
GadgetList ParseGadgetList(const QString& text, const QString& name) {
    GadgetList out;
    QSet<QString> constants;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        auto error = [&](const QString& what) {
            out.errors << QStringLiteral("%1:%2: %3").arg(name).arg(i + 1).arg(what);
        };
        if (parts.size() != 3) {
            error(QStringLiteral("expected \"window constant button\""));
            continue;
        }
        bool valid = true;
        for (const QString& p : parts) {
            if (!kName.match(p).hasMatch()) {
                error(QStringLiteral("\"%1\" is not a name").arg(p));
                valid = false;
            }
        }
        if (!valid)
            continue;
        if (constants.contains(parts[1])) {
            error(QStringLiteral("constant \"%1\" used twice").arg(parts[1]));
            continue;
        }
        constants.insert(parts[1]);
        out.gadgets.push_back({parts[0], parts[1], parts[2]});
    }
    return out;
}

Description ParseDescription(const QString& text, const QString& name, QStringList& errors) {
    Description d;
    QString section;
    // Creates the top section even for an empty text, so it always exists in the result.
    d[section];
    const QStringList lines = text.split(QLatin1Char('\n'));
    static const QRegularExpression header(QStringLiteral("^\\[line ([0-2])\\]$"));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const auto m = header.match(line);
            if (!m.hasMatch()) {
                errors
                    << QStringLiteral("%1:%2: unknown section %3").arg(name).arg(i + 1).arg(line);
                continue;
            }
            section = QStringLiteral("line ") + m.captured(1);
            // Creating the section here makes a header without keys still count as present, which
            // is what BuildRecord tests with contains.
            d[section];
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        // -1 means there is no '=' and 0 means the key is empty. A value may itself contain '=',
        // since only the first one splits.
        if (eq <= 0) {
            errors << QStringLiteral("%1:%2: expected \"key = value\"").arg(name).arg(i + 1);
            continue;
        }
        const QString key = line.left(eq).trimmed();
        // Within a section the first value of a key is kept, and later ones are reported.
        if (d[section].contains(key)) {
            errors << QStringLiteral("%1:%2: \"%3\" given twice").arg(name).arg(i + 1).arg(key);
            continue;
        }
        d[section][key] = line.mid(eq + 1).trimmed();
    }
    return d;
}

// Starts from the template and lets each key of the button's own description replace the same key
// in the same section, so omitted keys and whole sections come from the template. "inherit" is
// dropped afterwards because BuildRecord would reject it as an unknown key.
Description Merge(const Description& base, const Description& own) {
    Description out = base;
    for (auto s = own.cbegin(); s != own.cend(); ++s) {
        for (auto k = s.value().cbegin(); k != s.value().cend(); ++k)
            out[s.key()][k.key()] = k.value();
    }
    out[QString()].remove(QStringLiteral("inherit"));
    return out;
}

// Fills a ButtonRecord from the merged description. Every problem is appended to errors instead of
// stopping at the first, and nothing is returned if this call added any error. Keys are visited in
// the map's sorted order.
std::optional<ButtonRecord> BuildRecord(
    const Description& d, const QString& name,
    const std::function<std::optional<QSize>(const QString&)>& pictureSize, QStringList& errors) {
    ButtonRecord r;
    // Counting the entries already present lets the shared list carry earlier errors without
    // making this record fail.
    const int errorsBefore = static_cast<int>(errors.size());
    auto bad = [&](const QString& section, const QString& key, const QString& value) {
        errors << QStringLiteral("%1: [%2] %3 = \"%4\" is not valid")
                      .arg(name, section.isEmpty() ? QStringLiteral("button") : section, key,
                           value);
    };
    const QMap<QString, QString> button = d.value(QString());
    bool sized = false;
    for (auto it = button.cbegin(); it != button.cend(); ++it) {
        const QString& k = it.key();
        const QString& v = it.value();
        int a = 0;
        int b = 0;
        bool ok = true;
        if (k == QLatin1String("size")) {
            // sized is set only if both numbers are positive, so "size = 0 10" is reported both as
            // invalid and as missing.
            ok = ParsePair(v, a, b) && a > 0 && b > 0;
            r.width = a;
            r.height = b;
            sized = ok;
        } else if (k == QLatin1String("background")) {
            r.backgroundFile = v;
            r.drawBackground = 1;
        } else if (k == QLatin1String("hover_brightness")) {
            ok = ParseInt(v, a) && a >= -255 && a <= 255;
            r.hoverBrightness = static_cast<std::int16_t>(a);
        } else if (k == QLatin1String("hover_shift")) {
            ok = ParsePair(v, a, b);
            r.hoverShiftX = a;
            r.hoverShiftY = b;
        } else if (k == QLatin1String("pressed_shift")) {
            ok = ParsePair(v, a, b);
            r.pressedShiftX = a;
            r.pressedShiftY = b;
        } else if (k == QLatin1String("disabled_brightness")) {
            ok = ParseInt(v, a) && a >= -255 && a <= 255;
            r.disabledBrightness = static_cast<std::int16_t>(a);
        } else if (k == QLatin1String("disabled_contrast")) {
            ok = ParseInt(v, a) && a >= -255 && a <= 255;
            r.disabledContrast = static_cast<std::int16_t>(a);
        } else if (k == QLatin1String("icon")) {
            r.iconFile = v;
        } else if (k == QLatin1String("icon_at")) {
            ok = ParsePair(v, a, b);
            r.iconX = a;
            r.iconY = b;
        } else if (k == QLatin1String("icon_shown")) {
            ok = ParseFlag(v, r.iconShown);
        } else if (k == QLatin1String("mnemonic")) {
            ok = ParseFlag(v, r.mnemonic);
        } else {
            errors << QStringLiteral("%1: unknown key \"%2\"").arg(name, k);
            continue;
        }
        if (!ok)
            bad(QString(), k, v);
    }
    if (!sized)
        errors << QStringLiteral("%1: \"size\" missing").arg(name);
    // An unknown picture name is an error. A background must match a valid size exactly, and the
    // icon's picture size becomes the record's icon size.
    for (const QString* file : {&r.backgroundFile, &r.iconFile}) {
        if (file->isEmpty())
            continue;
        const std::optional<QSize> size = pictureSize(*file);
        if (!size) {
            errors
                << QStringLiteral("%1: no picture \"%2\" is drawn into Gadgets/").arg(name, *file);
            continue;
        }
        if (file == &r.backgroundFile && sized && *size != QSize(r.width, r.height))
            errors << QStringLiteral("%1: size %2 x %3 differs from its background's %4 x %5")
                          .arg(name)
                          .arg(r.width)
                          .arg(r.height)
                          .arg(size->width())
                          .arg(size->height());
        if (file == &r.iconFile) {
            r.iconWidth = size->width();
            r.iconHeight = size->height();
        }
    }
    if (r.backgroundFile.isEmpty())
        errors << QStringLiteral("%1: a button without background would be drawn black").arg(name);

    // Only sections present in the description are filled. A present line starts shown, left
    // aligned and in Microsoft Sans Serif before its keys override that.
    for (int line = 0; line < kButtonTextLines; ++line) {
        const QString section = QStringLiteral("line %1").arg(line);
        if (!d.contains(section))
            continue;
        ButtonTextLine& t = r.lines[static_cast<std::size_t>(line)];
        t.shown = 1;
        t.align = kAlignLeft;
        t.fontFace = QStringLiteral("Microsoft Sans Serif");
        const QMap<QString, QString> values = d.value(section);
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            const QString& k = it.key();
            const QString& v = it.value();
            int a = 0;
            int b = 0;
            bool ok = true;
            if (k == QLatin1String("key")) {
                t.key = v;
                ok = !v.isEmpty() && !v.contains(QLatin1Char(' '));
            } else if (k == QLatin1String("at")) {
                ok = ParsePair(v, a, b);
                t.x = a;
                t.yCentre = b;
            } else if (k == QLatin1String("max_width")) {
                ok = ParseInt(v, a) && a > 0;
                t.maxWidth = a;
            } else if (k == QLatin1String("height")) {
                ok = ParseInt(v, a) && a > 0;
                t.height = a;
            } else if (k == QLatin1String("align")) {
                static const QStringList aligns = {QStringLiteral("left"), QStringLiteral("centre"),
                                                   QStringLiteral("right")};
                // indexOf gives 0, 1 or 2 for left, centre and right, and -1 for anything else,
                // which fails the check.
                t.align = static_cast<std::int32_t>(aligns.indexOf(v));
                ok = t.align >= 0;
            } else if (k == QLatin1String("colour")) {
                ok = ParseColour(v, t.colour);
            } else if (k == QLatin1String("font")) {
                t.fontFace = v;
                ok = v == QLatin1String("Microsoft Sans Serif") || v == QLatin1String("Arial") ||
                     v == QLatin1String("Arial Narrow");
            } else if (k == QLatin1String("style")) {
                // The style starts from zero and each word adds its flag, so "bold italic" sets
                // both and "normal" adds nothing. An empty value leaves 0 and counts as valid.
                t.fontStyle = 0;
                for (const QString& s : v.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                    if (s == QLatin1String("bold"))
                        t.fontStyle |= kFontBold;
                    else if (s == QLatin1String("italic"))
                        t.fontStyle |= kFontItalic;
                    else if (s != QLatin1String("normal"))
                        ok = false;
                }
            } else if (k == QLatin1String("shown")) {
                ok = ParseFlag(v, t.shown);
            } else {
                errors << QStringLiteral("%1: [%2] unknown key \"%3\"").arg(name, section, k);
                continue;
            }
            if (!ok)
                bad(section, k, v);
        }
        // A shown line must end with a non-empty key and a positive height and max_width,
        // whichever keys set them.
        if (t.key.isEmpty() || t.height <= 0 || t.maxWidth <= 0)
            errors << QStringLiteral("%1: [%2] needs key, height and max_width").arg(name, section);
    }
    if (!ButtonRecordTextsFit(r))
        errors
            << QStringLiteral("%1: a key, file or font name is too long for its field").arg(name);
    if (errors.size() > errorsBefore)
        return std::nullopt;
    return r;
}

// Writes one Latin-1 line per gadget: the button name, an underscore and the gadget's position in
// the list, ending in CRLF. Gadgets using "Ok" and then "Cancel" give "Ok_0" and "Cancel_1".
QByteArray EncodeReferenceFile(const GadgetList& list) {
    QByteArray out;
    for (std::size_t i = 0; i < list.gadgets.size(); ++i)
        out += QStringLiteral("%1_%2\r\n").arg(list.gadgets[i].button).arg(i).toLatin1();
    return out;
}

// Returns every error found, so an empty list means all records and the reference file were
// written. An unreadable gadgets.txt ends the run at once with that single error.
QStringList CompileButtonTree(const QString& buttonsDir, const QString& gadgetsDir) {
    QStringList errors;
    QFile listFile(buttonsDir + QStringLiteral("/gadgets.txt"));
    if (!listFile.open(QIODevice::ReadOnly))
        return {QStringLiteral("cannot read ") + listFile.fileName()};
    const GadgetList list =
        ParseGadgetList(QString::fromUtf8(listFile.readAll()), QStringLiteral("gadgets.txt"));
    errors << list.errors;

    // Sizes of every picture drawn into Gadgets/, to check the names and sizes buttons use.
    QMap<QString, QSize> pictures;
    // Only pictures under Gadgets/ with at least one image count. mid(8) drops the eight
    // characters of "Gadgets/", and the first image gives the size.
    for (const Picture& p : AllPictures()) {
        if (p.path.startsWith(QLatin1String("Gadgets/")) && !p.images.empty())
            pictures[p.path.mid(8)] = p.images.front().size();
    }
    const auto pictureSize = [&](const QString& file) -> std::optional<QSize> {
        if (!pictures.contains(file))
            return std::nullopt;
        return pictures.value(file);
    };

    QMap<QString, QString> descriptions;  // button name -> file path
    // Every .txt below buttonsDir, in subdirectories too, describes a button named after its file
    // name without the last extension. gadgets.txt and everything under templates/ are left out.
    // Two files giving the same name are reported, and the one found later replaces the earlier in
    // the map.
    QDirIterator it(buttonsDir, {QStringLiteral("*.txt")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(buttonsDir).relativeFilePath(path);
        if (rel == QLatin1String("gadgets.txt") || rel.startsWith(QLatin1String("templates/")))
            continue;
        const QString button = QFileInfo(path).completeBaseName();
        if (descriptions.contains(button))
            errors << QStringLiteral("button \"%1\" described twice (%2, %3)")
                          .arg(button, descriptions.value(button), rel);
        descriptions[button] = rel;
    }

    // Each gadget's button must be described, and each description must be used by at least one
    // gadget.
    QSet<QString> used;
    for (const GadgetEntry& g : list.gadgets) {
        used.insert(g.button);
        if (!descriptions.contains(g.button))
            errors << QStringLiteral("gadget %1 names button \"%2\", which is not described")
                          .arg(g.constant, g.button);
    }
    for (auto d = descriptions.cbegin(); d != descriptions.cend(); ++d) {
        if (!used.contains(d.key()))
            errors << QStringLiteral("%1 is described but no gadget uses it").arg(d.value());
    }
    // Stops before building records, so no .btn file is written while the list and the
    // descriptions disagree.
    if (!errors.isEmpty())
        return errors;

    auto read = [&](const QString& path, QString& text) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            errors << QStringLiteral("cannot read ") + path;
            return false;
        }
        text = QString::fromUtf8(f.readAll());
        return true;
    };
    for (auto d = descriptions.cbegin(); d != descriptions.cend(); ++d) {
        QString text;
        // Only errors added for this button skip its file, so the remaining buttons are still
        // compiled.
        const auto before = errors.size();
        if (!read(buttonsDir + QLatin1Char('/') + d.value(), text))
            continue;
        Description own = ParseDescription(text, d.value(), errors);
        Description merged = own;
        // The template is read from templates/<inherit>.txt. Only one level is followed, since
        // Merge drops any inherit key the template carries.
        const QString base = own.value(QString()).value(QStringLiteral("inherit"));
        if (!base.isEmpty()) {
            QString baseText;
            const QString basePath = QStringLiteral("templates/") + base + QStringLiteral(".txt");
            if (!read(buttonsDir + QLatin1Char('/') + basePath, baseText))
                continue;
            merged = Merge(ParseDescription(baseText, basePath, errors), own);
        }
        const std::optional<ButtonRecord> record =
            BuildRecord(merged, d.value(), pictureSize, errors);
        // Errors from ParseDescription come before BuildRecord's own count, so the size check here
        // catches them too.
        if (!record || errors.size() > before)
            continue;
        const auto bytes = SerializeButtonRecord(*record);
        const QString e =
            WriteIfChanged(gadgetsDir + QLatin1Char('/') + d.key() + QStringLiteral(".btn"),
                           QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                      static_cast<qsizetype>(bytes.size())));
        if (!e.isEmpty())
            errors << e;
    }
    // The reference file is written only if every step above succeeded, so it never lists gadgets
    // whose records failed.
    if (errors.isEmpty()) {
        const QString e = WriteIfChanged(gadgetsDir + QStringLiteral("/GadgetReferences.ref"),
                                         EncodeReferenceFile(list));
        if (!e.isEmpty())
            errors << e;
    }
    return errors;
}

}  // namespace bp::assetc
