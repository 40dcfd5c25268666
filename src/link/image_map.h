// The map of the adapter's 960-byte memory image: one table of every field (offset, width,
// encoding), typed reads from an AdapterImage, and the 16-bit words a write of a field sends.
#pragma once

#include "link/exchange.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace bp {

enum class FieldEncoding : std::uint8_t {
    U16,
    I16,
    U32,
    I32,
    F32,
    Date,     // day, month, year - 2000 (a fourth reserved byte where the width is 4)
    Chars,    // 8-bit characters padded with 0 bytes
    RomCode,  // 8 bytes of an ID chip; bytes 1..6 are the serial number shown
};

struct ImageField {
    std::uint16_t offset;
    std::uint16_t width;  // bytes
    FieldEncoding encoding;
};

// Fields of the whole image.
enum class ImageFieldId : std::uint8_t {
    ForceWord,
    AdapterKind,
    AdapterCyclesTotal,
    AdapterProductionDate,
    AdapterSignature,
    ValvesMaxCycles,
    ValvesActualCycles,
    ValvesLastDate,
    ValvesSignature,
    MaintMaxCycles,
    MaintActualCycles,
    MaintLastDate,
    MaintSignature,
    CalibMaxCycles,
    CalibActualCycles,
    CalibLastDate,
    CalibSignature,
    ReplacesCounter,
    MaintCounter,
    CalibCounter,
    AdapterROMID,
    AdapterID,
    LevelLower,
    LevelUpper,
    ElectronicROMID,
    ElectronicID,
    ElectronicProductionDate,
    Buttons,
    Leds,
    ControlWord,
    OutputWord,
    Count
};

inline constexpr std::array<ImageField, static_cast<std::size_t>(ImageFieldId::Count)> kImageMap{{
    {0x000, 4, FieldEncoding::U32},      // force word: 0 while forcing, FFFFFFFF otherwise
    {0x004, 4, FieldEncoding::U32},      // bits 0-3 device number, 4-7 type number
    {0x00C, 4, FieldEncoding::U32},      // total cycles
    {0x010, 4, FieldEncoding::Date},     // production date
    {0x014, 4, FieldEncoding::Chars},    // signature
    {0x018, 4, FieldEncoding::U32},      // valve changes: limit
    {0x01C, 4, FieldEncoding::U32},      // valve changes: actual cycles
    {0x020, 4, FieldEncoding::Date},     // valve changes: last date
    {0x024, 4, FieldEncoding::Chars},    // valve changes: signature
    {0x028, 4, FieldEncoding::U32},      // seal changes: limit
    {0x02C, 4, FieldEncoding::U32},      // seal changes: actual cycles
    {0x030, 4, FieldEncoding::Date},     // seal changes: last date
    {0x034, 4, FieldEncoding::Chars},    // seal changes: signature
    {0x038, 4, FieldEncoding::U32},      // calibration: limit
    {0x03C, 4, FieldEncoding::U32},      // calibration: actual cycles
    {0x040, 4, FieldEncoding::Date},     // calibration: last date
    {0x044, 4, FieldEncoding::Chars},    // calibration: signature
    {0x048, 2, FieldEncoding::U16},      // number of valve changes
    {0x04A, 2, FieldEncoding::U16},      // number of seal changes
    {0x04C, 2, FieldEncoding::U16},      // number of calibrations
    {0x380, 8, FieldEncoding::RomCode},  // adapter's ID chip
    {0x388, 14, FieldEncoding::Chars},   // adapter ID
    {0x396, 2, FieldEncoding::U16},      // quill lower switching level, mV
    {0x398, 2, FieldEncoding::U16},      // quill upper switching level, mV
    {0x39C, 8, FieldEncoding::RomCode},  // electronics' ID chip
    {0x3A4, 14, FieldEncoding::Chars},   // electronics ID
    {0x3B2, 3, FieldEncoding::Date},     // electronics production date
    {0x3B6, 2, FieldEncoding::U16},      // buttons word
    {0x3B8, 2, FieldEncoding::U16},      // LEDs word
    {0x3BA, 2, FieldEncoding::U16},      // control word
    {0x3BC, 2, FieldEncoding::U16},      // output word
}};

constexpr ImageField Field(ImageFieldId id) {
    return kImageMap[static_cast<std::size_t>(id)];
}

// Six sensor blocks of 136 bytes from 0x050, back to back.
inline constexpr int kSensorCount = 6;
inline constexpr int kGridPointCount = 6;
inline constexpr std::uint16_t kSensorBlockStart = 0x050;
inline constexpr std::uint16_t kSensorBlockSize = 0x88;

// Fields inside a sensor block, offsets relative to the block.
enum class SensorFieldId : std::uint8_t {
    SensorWord,
    RawSignal,  // 0.1 mV (pressure, way) or 0.01 ohm (temperature)
    ErrorMin,
    ErrorMax,
    CalibratedValue,  // mbar, 0.1 mm or 0.1 degC
    InputMin,
    InputMax,
    OutputMin,
    OutputMax,
    Current,  // to the plant controller, uA
    Count
};

inline constexpr std::array<ImageField, static_cast<std::size_t>(SensorFieldId::Count)> kSensorMap{{
    {0x60, 2, FieldEncoding::U16},
    {0x64, 4, FieldEncoding::I32},
    {0x68, 2, FieldEncoding::U16},
    {0x6A, 2, FieldEncoding::U16},
    {0x6C, 4, FieldEncoding::I32},
    {0x78, 4, FieldEncoding::I32},
    {0x7C, 4, FieldEncoding::I32},
    {0x80, 2, FieldEncoding::I16},
    {0x82, 2, FieldEncoding::I16},
    {0x84, 2, FieldEncoding::U16},
}};

// A grid point: 16 bytes at 0x10 * j within the block.
enum class GridValue : std::uint8_t { Real, Scale, Float1, Float2, Count };
inline constexpr std::array<ImageField, static_cast<std::size_t>(GridValue::Count)> kGridPointMap{{
    {0x0, 4, FieldEncoding::I32},
    {0x4, 4, FieldEncoding::I32},
    {0x8, 4, FieldEncoding::F32},
    {0xC, 4, FieldEncoding::F32},
}};
inline constexpr std::uint16_t kGridPointSize = 0x10;

constexpr std::uint16_t SensorBlockOffset(int sensor) {
    return static_cast<std::uint16_t>(kSensorBlockStart + kSensorBlockSize * sensor);
}
// Field of sensor `sensor` (0..5).
constexpr ImageField SensorField(int sensor, SensorFieldId id) {
    ImageField f = kSensorMap[static_cast<std::size_t>(id)];
    f.offset = static_cast<std::uint16_t>(f.offset + SensorBlockOffset(sensor));
    return f;
}
// Value of grid point `point` (0..5) of sensor `sensor` (0..5).
constexpr ImageField GridField(int sensor, int point, GridValue v) {
    ImageField f = kGridPointMap[static_cast<std::size_t>(v)];
    f.offset =
        static_cast<std::uint16_t>(f.offset + SensorBlockOffset(sensor) + kGridPointSize * point);
    return f;
}

// --- Reads. Numbers are little-endian; out-of-range offsets read as 0. ---
std::uint16_t ImageU16(const AdapterImage& image, std::uint16_t offset);
std::int16_t ImageI16(const AdapterImage& image, std::uint16_t offset);
std::uint32_t ImageU32(const AdapterImage& image, std::uint16_t offset);
std::int32_t ImageI32(const AdapterImage& image, std::uint16_t offset);
float ImageF32(const AdapterImage& image, std::uint16_t offset);

// A numeric field by its encoding (U16/I16/U32/I32), widened.
std::int64_t ReadNumber(const AdapterImage& image, const ImageField& field);
// "%dd.%mm.%yyyy"; "00.00.0000" when the field holds no date (all three bytes 0).
QString ReadDate(const AdapterImage& image, const ImageField& field);
// Text up to the first 0 byte or the field's end, one character per byte.
QString ReadChars(const AdapterImage& image, const ImageField& field);
// Bytes 6..1 as 12 upper-case hexadecimal digits.
QString ReadRomCode(const AdapterImage& image, const ImageField& field);
QByteArray ReadFieldBytes(const AdapterImage& image, const ImageField& field);

// --- Changes to a PC-side image (building images, keeping the copy in step with writes). ---
void SetImageU16(AdapterImage& image, std::uint16_t offset, std::uint16_t value);
void SetImageU32(AdapterImage& image, std::uint16_t offset, std::uint32_t value);
void SetImageF32(AdapterImage& image, std::uint16_t offset, float value);
// Writes `bytes` at the field, truncated to its width and padded with 0 bytes.
void SetFieldBytes(AdapterImage& image, const ImageField& field, const QByteArray& bytes);

// --- Field values as bytes. ---
// Day, month, year - 2000 (+ a 0 byte when the field has four). "00.00.0000", an empty text or
// anything that is no valid date gives all zero bytes.
QByteArray EncodeDate(const QString& text, int width = 4);
// Latin-1 bytes of the text, cut at the width.
QByteArray EncodeChars(const QString& text, int width);
// The 12-digit serial shown for a ROM code back into bytes 1..6 (byte 0 and 7 from `current`).
// Empty when the text is not 12 hexadecimal digits.
QByteArray EncodeRomCode(const QString& digits, const QByteArray& current);

// --- The "mup" words of a field write. ---
struct ImageWord {
    std::uint16_t offset;
    std::uint16_t value;
    friend bool operator==(const ImageWord&, const ImageWord&) = default;
};
// A 16-bit value: one word.
std::vector<ImageWord> WordsForU16(std::uint16_t offset, std::uint16_t value);
// A 32-bit value: the low 16 bits at the offset, then the high 16 bits at offset + 2.
std::vector<ImageWord> WordsForU32(std::uint16_t offset, std::uint32_t value);
// Bytes laid over the field, as words whose low byte holds the earlier byte. A byte of a word
// that lies outside the field (odd offset or width) keeps its value from `current`.
std::vector<ImageWord> WordsForBytes(const ImageField& field, const QByteArray& bytes,
                                     const AdapterImage& current);
// Applies words to a PC-side image, as the adapter does.
void ApplyWords(AdapterImage& image, const std::vector<ImageWord>& words);

// --- Packed words. ---
struct AdapterKind {
    int device = 0;  // bits 0-3
    int type = 0;    // bits 4-7
};
AdapterKind DecodeAdapterKind(std::uint32_t word);

struct SensorWord {
    int gridPoints = 0;       // bits 0-2: points in use when withGrid; 2 without a grid
    int signalClass = 0;      // bits 3-5: 0 none, 1 temperature, 2 up to 5000 mV, 3 above
    int kind = 0;             // bits 6-7: 0 pressure, 1 way, 2 temperature
    bool withGrid = false;    // bit 8
    bool withPinole = false;  // bit 9: drives the quill output
    friend bool operator==(const SensorWord&, const SensorWord&) = default;
};
SensorWord DecodeSensorWord(std::uint16_t word);
std::uint16_t EncodeSensorWord(const SensorWord& s);

// Buttons and LEDs words: four groups of four bits, element 1 lowest.
struct ElementBits {
    int color = 0;           // bits 0-2
    bool available = false;  // bit 3
    friend bool operator==(const ElementBits&, const ElementBits&) = default;
};
using ElementWord = std::array<ElementBits, 4>;
ElementWord DecodeElementWord(std::uint16_t word);
std::uint16_t EncodeElementWord(const ElementWord& elements);

struct ControlWord {
    std::array<bool, 4> buttonPressed{};  // bits 0-3
    bool cyclePulse = false;              // bit 4
    bool sensorGroup2 = false;            // bit 5
    friend bool operator==(const ControlWord&, const ControlWord&) = default;
};
ControlWord DecodeControlWord(std::uint16_t word);
std::uint16_t EncodeControlWord(const ControlWord& c);

struct OutputWord {
    std::array<int, 4> led{};  // 0 off, 1 flashing 2 Hz, 2 flashing 1 Hz, 3 on
    int serviceRequest1 = 0;   // bits 8-11, 0..8
    int serviceRequest2 = 0;   // bits 12-14, 0..4
    friend bool operator==(const OutputWord&, const OutputWord&) = default;
};
OutputWord DecodeOutputWord(std::uint16_t word);
std::uint16_t EncodeOutputWord(const OutputWord& o);

}  // namespace bp
