/*
 * Decodes and encodes the fixed-size button record, checks whether its texts fit, and turns the
 * gadget reference file into button names and folder-bound paths. ParseButtonRecord and
 * SerializeButtonRecord walk the same button_layout offsets in the same order. They read and write
 * little-endian integers and zero-terminated UTF-16LE texts, and skip runtime and reserved fields.
 * A parsed record therefore serializes back to its stored fields, as long as its texts fit, with
 * everything else zeroed. ReferenceFileNames splits the reference file into lines and names each
 * one through ButtonNameFromReferenceLine.
 */
#include "files/button_record.h"

#include <QDir>

namespace bp {

namespace {

using button_layout::Field;

// Little-endian, lowest byte first: bytes 10 00 00 00 read as 16. The signed cast makes FF FF FF
// FF read as -1.
std::int32_t GetInt32(std::span<const std::uint8_t> b, std::size_t at) {
    const std::uint32_t v = std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 |
                            std::uint32_t(b[at + 2]) << 16 | std::uint32_t(b[at + 3]) << 24;
    return static_cast<std::int32_t>(v);
}

std::int16_t GetInt16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::int16_t>(std::uint16_t(b[at]) | std::uint16_t(b[at + 1]) << 8);
}

// UTF-16LE up to the first zero unit or the end of the field.
QString GetText(std::span<const std::uint8_t> b, std::size_t at, std::size_t size) {
    QString out;
    // Only whole two-byte units are read. A field with no zero unit yields size / 2 characters,
    // for example 128 from a 256-byte field.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = char16_t(b[at + i] | b[at + i + 1] << 8);
        if (unit == 0)
            break;
        out.append(QChar(unit));
    }
    return out;
}

// Takes a 64-bit value so the unsigned colour passes through unchanged; only its low 32 bits are
// stored.
void PutInt32(std::span<std::uint8_t> b, std::size_t at, std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
    b[at + 2] = std::uint8_t(v >> 16);
    b[at + 3] = std::uint8_t(v >> 24);
}

void PutInt16(std::span<std::uint8_t> b, std::size_t at, std::int16_t value) {
    const auto v = static_cast<std::uint16_t>(value);
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

// Writes at most size / 2 - 1 units so that the terminating zero always fits.
void PutText(std::span<std::uint8_t> b, std::size_t at, std::size_t size, const QString& text) {
    // A 256-byte field takes at most 127 units. Its remaining bytes keep the zeros of the caller's
    // buffer, and those zeros supply the terminator.
    const qsizetype units = std::min<qsizetype>(text.size(), qsizetype(size / 2) - 1);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = text[i].unicode();
        b[at + 2 * std::size_t(i)] = std::uint8_t(u);
        b[at + 2 * std::size_t(i) + 1] = std::uint8_t(u >> 8);
    }
}

bool Fits(const QString& text, const Field& f) {
    // Same limit as PutText: a 128-byte key field holds 63 characters, and 64 fail.
    return text.size() < qsizetype(f.size / 2);
}

}  // namespace

std::optional<ButtonRecord> ParseButtonRecord(std::span<const std::uint8_t> b) {
    namespace L = button_layout;
    // Checking the size first puts every fixed offset below inside the span.
    if (b.size() != kButtonRecordSize)
        return std::nullopt;
    ButtonRecord r;
    r.width = GetInt32(b, L::kWidth.offset);
    r.height = GetInt32(b, L::kHeight.offset);
    r.hoverBrightness = GetInt16(b, L::kHoverBrightness.offset);
    r.hoverShiftX = GetInt32(b, L::kHoverShiftX.offset);
    r.hoverShiftY = GetInt32(b, L::kHoverShiftY.offset);
    r.pressedShiftX = GetInt32(b, L::kPressedShiftX.offset);
    r.pressedShiftY = GetInt32(b, L::kPressedShiftY.offset);
    r.disabledBrightness = GetInt16(b, L::kDisabledBrightness.offset);
    r.disabledContrast = GetInt16(b, L::kDisabledContrast.offset);
    r.backgroundFile = GetText(b, L::kBackgroundFile.offset, L::kBackgroundFile.size);
    r.drawBackground = GetInt32(b, L::kDrawBackground.offset);
    for (int i = 0; i < kButtonTextLines; ++i) {
        const std::size_t base = L::kLinesBase + L::kLineStride * std::size_t(i);
        ButtonTextLine& t = r.lines[std::size_t(i)];
        t.key = GetText(b, base + L::kLineKey.offset, L::kLineKey.size);
        t.x = GetInt32(b, base + L::kLineX.offset);
        t.yCentre = GetInt32(b, base + L::kLineY.offset);
        t.maxWidth = GetInt32(b, base + L::kLineMaxWidth.offset);
        t.height = GetInt32(b, base + L::kLineHeight.offset);
        t.align = GetInt32(b, base + L::kLineAlign.offset);
        // The stored signed value is reinterpreted as unsigned so the red, green and blue bytes
        // keep their positions.
        t.colour = static_cast<std::uint32_t>(GetInt32(b, base + L::kLineColour.offset));
        t.shown = GetInt32(b, base + L::kLineShown.offset);
        t.fontFace = GetText(b, base + L::kLineFontFace.offset, L::kLineFontFace.size);
        t.fontStyle = GetInt32(b, base + L::kLineFontStyle.offset);
    }
    r.iconFile = GetText(b, L::kIconFile.offset, L::kIconFile.size);
    r.iconX = GetInt32(b, L::kIconX.offset);
    r.iconY = GetInt32(b, L::kIconY.offset);
    r.iconWidth = GetInt32(b, L::kIconWidth.offset);
    r.iconHeight = GetInt32(b, L::kIconHeight.offset);
    r.iconShown = GetInt32(b, L::kIconShown.offset);
    r.mnemonic = GetInt32(b, L::kMnemonic.offset);
    return r;
}

std::array<std::uint8_t, kButtonRecordSize> SerializeButtonRecord(const ButtonRecord& r) {
    namespace L = button_layout;
    // Zero-filled, so reserved and runtime fields and the unused bytes of text fields are written
    // as 0.
    std::array<std::uint8_t, kButtonRecordSize> out{};
    const std::span<std::uint8_t> b(out);
    PutInt32(b, L::kWidth.offset, r.width);
    PutInt32(b, L::kHeight.offset, r.height);
    PutInt16(b, L::kHoverBrightness.offset, r.hoverBrightness);
    PutInt32(b, L::kHoverShiftX.offset, r.hoverShiftX);
    PutInt32(b, L::kHoverShiftY.offset, r.hoverShiftY);
    PutInt32(b, L::kPressedShiftX.offset, r.pressedShiftX);
    PutInt32(b, L::kPressedShiftY.offset, r.pressedShiftY);
    PutInt16(b, L::kDisabledBrightness.offset, r.disabledBrightness);
    PutInt16(b, L::kDisabledContrast.offset, r.disabledContrast);
    PutText(b, L::kBackgroundFile.offset, L::kBackgroundFile.size, r.backgroundFile);
    PutInt32(b, L::kDrawBackground.offset, r.drawBackground);
    for (int i = 0; i < kButtonTextLines; ++i) {
        const std::size_t base = L::kLinesBase + L::kLineStride * std::size_t(i);
        const ButtonTextLine& t = r.lines[std::size_t(i)];
        PutText(b, base + L::kLineKey.offset, L::kLineKey.size, t.key);
        PutInt32(b, base + L::kLineX.offset, t.x);
        PutInt32(b, base + L::kLineY.offset, t.yCentre);
        PutInt32(b, base + L::kLineMaxWidth.offset, t.maxWidth);
        PutInt32(b, base + L::kLineHeight.offset, t.height);
        PutInt32(b, base + L::kLineAlign.offset, t.align);
        PutInt32(b, base + L::kLineColour.offset, t.colour);
        PutInt32(b, base + L::kLineShown.offset, t.shown);
        PutText(b, base + L::kLineFontFace.offset, L::kLineFontFace.size, t.fontFace);
        PutInt32(b, base + L::kLineFontStyle.offset, t.fontStyle);
    }
    PutText(b, L::kIconFile.offset, L::kIconFile.size, r.iconFile);
    PutInt32(b, L::kIconX.offset, r.iconX);
    PutInt32(b, L::kIconY.offset, r.iconY);
    PutInt32(b, L::kIconWidth.offset, r.iconWidth);
    PutInt32(b, L::kIconHeight.offset, r.iconHeight);
    PutInt32(b, L::kIconShown.offset, r.iconShown);
    PutInt32(b, L::kMnemonic.offset, r.mnemonic);
    return out;
}

bool ButtonRecordTextsFit(const ButtonRecord& r) {
    namespace L = button_layout;
    if (!Fits(r.backgroundFile, L::kBackgroundFile) || !Fits(r.iconFile, L::kIconFile))
        return false;
    // All three lines are checked, including hidden ones, because each one is serialized.
    for (const ButtonTextLine& t : r.lines) {
        if (!Fits(t.key, L::kLineKey) || !Fits(t.fontFace, L::kLineFontFace))
            return false;
    }
    return true;
}

QString ButtonNameFromReferenceLine(const QString& line) {
    QString name = line.trimmed();
    // Only the last underscore counts: "OK_Button_12" becomes "OK_Button".
    const qsizetype underscore = name.lastIndexOf(u'_');
    // With no underscore, or nothing after it, the trimmed line is kept: "Save_" stays "Save_".
    if (underscore < 0 || underscore + 1 == name.size())
        return name;
    for (qsizetype i = underscore + 1; i < name.size(); ++i) {
        // Any non-digit after the underscore keeps the full name, so "Load_2a" is unchanged.
        if (name[i] < u'0' || name[i] > u'9')
            return name;
    }
    name.truncate(underscore);
    return name;
}

std::vector<QString> ReferenceFileNames(const QByteArray& bytes) {
    std::vector<QString> names;
    qsizetype from = 0;
    // A last line without '\n' still counts, and a trailing '\n' ends the loop because `from` then
    // reaches the size. trimmed() removes a '\r' before the '\n'.
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        const QString name =
            ButtonNameFromReferenceLine(QString::fromLatin1(bytes.constData() + from, end - from));
        // A blank or whitespace-only line ends the list, so later lines are never read. Each
        // earlier name keeps its line index as its gadget number.
        if (name.isEmpty())
            break;
        names.push_back(name);
        from = end + 1;
    }
    return names;
}

std::optional<QString> PathInsideFolder(const QString& folder, const QString& relativeName) {
    QString name = relativeName;
    name.replace(u'\\', u'/');
    // Backslashes are converted first, so "\\server\x" is refused for its leading slash and "C:x"
    // for its drive letter.
    if (name.isEmpty() || name.startsWith(u'/') || (name.size() >= 2 && name[1] == u':'))
        return std::nullopt;
    // SkipEmptyParts drops doubled slashes; "." parts are kept as they are.
    const QStringList parts = name.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String(".."))
            return std::nullopt;
    }
    if (parts.isEmpty())
        return std::nullopt;
    QString base = folder;
    // The separator is added only when it is missing, so "data" and "data/" give the same path. An
    // empty folder returns the cleaned relative name itself.
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    return base + parts.join(u'/');
}

}  // namespace bp
