// The 1546-byte button record of a .btn file (byte layout, decode and encode) and the rule that
// turns a line of the gadget reference file into a button file name.
#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace bp {

inline constexpr std::size_t kButtonRecordSize = 1546;
inline constexpr int kButtonTextLines = 3;

// Button states, as stored in the record and reported to windows.
enum ButtonState : std::int32_t {
    kButtonNormal = 0,
    kButtonHover = 1,
    kButtonPressed = 2,
    kButtonDisabled = 3,
};

// Text alignment relative to the line's x anchor.
enum ButtonAlign : std::int32_t {
    kAlignLeft = 0,
    kAlignCentre = 1,
    kAlignRight = 2,
};

// Font style flags shared with the font slots.
inline constexpr std::int32_t kFontBold = 256;
inline constexpr std::int32_t kFontItalic = 512;

struct ButtonTextLine {
    QString key;  // language key (at most kKeyChars - 1 characters)
    std::int32_t x = 0;
    std::int32_t yCentre = 0;
    std::int32_t maxWidth = 0;
    std::int32_t height = 0;  // wanted text height in pixels
    std::int32_t align = kAlignLeft;
    std::uint32_t colour = 0;  // red in the low byte, then green, then blue
    std::int32_t shown = 0;
    QString fontFace;
    std::int32_t fontStyle = 0;  // kFontBold | kFontItalic
    // Runtime only: written as 0, ignored when read.
    std::int32_t fontSlot = 0;
    std::int32_t pointSize = 0;

    bool operator==(const ButtonTextLine&) const = default;
};

struct ButtonRecord {
    std::int32_t gadgetNumber = 0;  // runtime: the reference file's line number
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t state = kButtonNormal;  // runtime
    std::int16_t hoverBrightness = 0;
    std::int32_t hoverShiftX = 0;
    std::int32_t hoverShiftY = 0;
    std::int32_t pressedShiftX = 0;
    std::int32_t pressedShiftY = 0;
    std::int16_t disabledBrightness = 0;
    std::int16_t disabledContrast = 0;
    QString backgroundFile;  // relative to the reference file's folder; empty = none
    std::int32_t drawBackground = 0;
    std::array<ButtonTextLine, kButtonTextLines> lines;  // line 0 is the caption
    QString iconFile;  // relative to the reference file's folder; empty = none
    std::int32_t iconX = 0;
    std::int32_t iconY = 0;
    std::int32_t iconWidth = 0;
    std::int32_t iconHeight = 0;
    std::int32_t iconShown = 0;  // also the checked mark of toggle and radio buttons
    std::int32_t mnemonic = 0;   // the caption's "&" marks the Alt letter, which is underlined

    bool operator==(const ButtonRecord&) const = default;
};

// Byte layout. Every byte of the record belongs to exactly one entry of kButtonLayout (checked at
// compile time); text lines repeat kButtonLineLayout at kLinesBase + kLineStride * line.
namespace button_layout {

enum class Kind { Int16, Int32, Text, Lines, Runtime, Reserved };

struct Field {
    const char* name;
    std::size_t offset;
    std::size_t size;
    Kind kind;
};

inline constexpr Field kGadgetNumber{"gadget number", 0, 4, Kind::Runtime};
inline constexpr Field kWidth{"width", 8, 4, Kind::Int32};
inline constexpr Field kHeight{"height", 12, 4, Kind::Int32};
inline constexpr Field kState{"state", 20, 4, Kind::Runtime};
inline constexpr Field kHoverBrightness{"hover brightness", 40, 2, Kind::Int16};
inline constexpr Field kHoverShiftX{"hover shift x", 44, 4, Kind::Int32};
inline constexpr Field kHoverShiftY{"hover shift y", 48, 4, Kind::Int32};
inline constexpr Field kPressedShiftX{"pressed shift x", 58, 4, Kind::Int32};
inline constexpr Field kPressedShiftY{"pressed shift y", 62, 4, Kind::Int32};
inline constexpr Field kDisabledBrightness{"disabled brightness", 68, 2, Kind::Int16};
inline constexpr Field kDisabledContrast{"disabled contrast", 70, 2, Kind::Int16};
inline constexpr Field kComposedPicture{"composed picture", 80, 8, Kind::Runtime};
inline constexpr Field kBackgroundFile{"background file", 88, 256, Kind::Text};
inline constexpr Field kBackgroundPicture{"background picture", 344, 8, Kind::Runtime};
inline constexpr Field kDrawBackground{"draw background", 352, 4, Kind::Int32};
inline constexpr Field kLines{"text lines", 356, 900, Kind::Lines};
inline constexpr Field kIconFile{"icon file", 1256, 256, Kind::Text};
inline constexpr Field kIconPicture{"icon picture", 1512, 8, Kind::Runtime};
inline constexpr Field kIconX{"icon x", 1520, 4, Kind::Int32};
inline constexpr Field kIconY{"icon y", 1524, 4, Kind::Int32};
inline constexpr Field kIconWidth{"icon width", 1528, 4, Kind::Int32};
inline constexpr Field kIconHeight{"icon height", 1532, 4, Kind::Int32};
inline constexpr Field kIconShown{"icon shown", 1536, 4, Kind::Int32};
inline constexpr Field kMnemonic{"mnemonic", 1542, 4, Kind::Int32};

inline constexpr std::array kButtonLayout{
    kGadgetNumber,
    Field{"reserved", 4, 4, Kind::Reserved},
    kWidth,
    kHeight,
    Field{"reserved", 16, 4, Kind::Reserved},
    kState,
    Field{"reserved", 24, 16, Kind::Reserved},
    kHoverBrightness,
    Field{"reserved", 42, 2, Kind::Reserved},
    kHoverShiftX,
    kHoverShiftY,
    Field{"reserved", 52, 6, Kind::Reserved},
    kPressedShiftX,
    kPressedShiftY,
    Field{"reserved", 66, 2, Kind::Reserved},
    kDisabledBrightness,
    kDisabledContrast,
    Field{"reserved", 72, 8, Kind::Reserved},
    kComposedPicture,
    kBackgroundFile,
    kBackgroundPicture,
    kDrawBackground,
    kLines,
    kIconFile,
    kIconPicture,
    kIconX,
    kIconY,
    kIconWidth,
    kIconHeight,
    kIconShown,
    Field{"reserved", 1540, 2, Kind::Reserved},
    kMnemonic,
};

inline constexpr std::size_t kLinesBase = kLines.offset;
inline constexpr std::size_t kLineStride = 300;

inline constexpr Field kLineKey{"key", 0, 128, Kind::Text};
inline constexpr Field kLineX{"x", 128, 4, Kind::Int32};
inline constexpr Field kLineY{"y centre", 132, 4, Kind::Int32};
inline constexpr Field kLineMaxWidth{"maximum width", 136, 4, Kind::Int32};
inline constexpr Field kLineHeight{"text height", 140, 4, Kind::Int32};
inline constexpr Field kLineAlign{"alignment", 144, 4, Kind::Int32};
inline constexpr Field kLineColour{"colour", 148, 4, Kind::Int32};
inline constexpr Field kLineShown{"shown", 152, 4, Kind::Int32};
inline constexpr Field kLineFontFace{"font face", 156, 128, Kind::Text};
inline constexpr Field kLineFontSlot{"font slot", 284, 4, Kind::Runtime};
inline constexpr Field kLineFontStyle{"font style", 292, 4, Kind::Int32};
inline constexpr Field kLinePointSize{"point size", 296, 4, Kind::Runtime};

inline constexpr std::array kButtonLineLayout{
    kLineKey,
    kLineX,
    kLineY,
    kLineMaxWidth,
    kLineHeight,
    kLineAlign,
    kLineColour,
    kLineShown,
    kLineFontFace,
    kLineFontSlot,
    Field{"reserved", 288, 4, Kind::Reserved},
    kLineFontStyle,
    kLinePointSize,
};

template <std::size_t N>
constexpr bool Tiles(const std::array<Field, N>& fields, std::size_t total) {
    std::size_t at = 0;
    for (const Field& f : fields) {
        if (f.offset != at)
            return false;
        at += f.size;
    }
    return at == total;
}

static_assert(Tiles(kButtonLayout, kButtonRecordSize), "button fields must tile the record");
static_assert(Tiles(kButtonLineLayout, kLineStride), "line fields must tile a text line");
static_assert(kLines.size == kLineStride * kButtonTextLines);

}  // namespace button_layout

// Characters a text field holds, including its terminating zero.
inline constexpr int kKeyChars = 64;
inline constexpr int kFileNameChars = 128;
inline constexpr int kFontFaceChars = 64;

// Decodes a button file's bytes. Anything but exactly kButtonRecordSize bytes is refused.
// Runtime and reserved fields are ignored (runtime fields come back as 0, state normal).
std::optional<ButtonRecord> ParseButtonRecord(std::span<const std::uint8_t> bytes);

// Encodes a record. Reserved and runtime fields are written as 0; a text longer than its field
// allows is cut so that the terminating zero still fits (ButtonRecordTextsFit tells beforehand).
std::array<std::uint8_t, kButtonRecordSize> SerializeButtonRecord(const ButtonRecord& record);

// True when every text of the record fits its field with the terminating zero.
bool ButtonRecordTextsFit(const ButtonRecord& record);

// The button file name (without extension) that a line of the gadget reference file names:
// the line trimmed, and a trailing "_" + digits removed. An empty result ends the list.
QString ButtonNameFromReferenceLine(const QString& line);

// The button file names of a gadget reference file (8-bit text, one entry per line), indexed by
// gadget number (the line number from 0). The list ends before the first line whose name is
// empty, or at the end of the file.
std::vector<QString> ReferenceFileNames(const QByteArray& bytes);

// The path of a file named relative to `folder`, or none when the name would leave the folder
// (absolute, a drive letter, or a ".." component). "\" separators are taken as "/".
std::optional<QString> PathInsideFolder(const QString& folder, const QString& relativeName);

}  // namespace bp
