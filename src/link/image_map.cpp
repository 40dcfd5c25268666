/*
 * Maps typed fields onto the 960-byte adapter image in little-endian order and packs the adapter's
 * status words into and out of their bit fields. Reads beyond the image give zero bytes, and
 * writes that do not fit entirely are ignored. A change is turned into 16-bit ImageWord writes for
 * the adapter. ApplyWords then mirrors those same words into the local copy.
 */
#include "link/image_map.h"

#include <QRegularExpression>
#include <bit>
#include <cstring>

namespace bp {

namespace {

// The offset and width are added in 32 bits, so a 16-bit offset near its top cannot wrap into
// range.
bool InImage(std::uint32_t offset, std::uint32_t width) {
    return offset + width <= kImageSize;
}

// Bytes past the end read as 0, so a value straddling the end is zero-padded; for example, a U16
// at offset 959 has a high byte of 0.
std::uint8_t Byte(const AdapterImage& image, std::uint32_t offset) {
    return offset < kImageSize ? image.bytes[offset] : 0;
}

}  // namespace

std::uint16_t ImageU16(const AdapterImage& image, std::uint16_t offset) {
    // The low byte comes first: bytes 0x34 then 0x12 give 0x1234.
    return static_cast<std::uint16_t>(Byte(image, offset) | (Byte(image, offset + 1u) << 8));
}

std::int16_t ImageI16(const AdapterImage& image, std::uint16_t offset) {
    return static_cast<std::int16_t>(ImageU16(image, offset));
}

std::uint32_t ImageU32(const AdapterImage& image, std::uint16_t offset) {
    // The low word sits at the offset and the high word two bytes later.
    return static_cast<std::uint32_t>(ImageU16(image, offset)) |
           (static_cast<std::uint32_t>(ImageU16(image, static_cast<std::uint16_t>(offset + 2)))
            << 16);
}

std::int32_t ImageI32(const AdapterImage& image, std::uint16_t offset) {
    return static_cast<std::int32_t>(ImageU32(image, offset));
}

float ImageF32(const AdapterImage& image, std::uint16_t offset) {
    // The 32 bits are reinterpreted as an IEEE single, so 0x3F800000 reads as 1.0.
    return std::bit_cast<float>(ImageU32(image, offset));
}

// Encodings other than the four integer ones read as 0. An int64 holds every U32 without a sign
// change.
std::int64_t ReadNumber(const AdapterImage& image, const ImageField& f) {
    switch (f.encoding) {
        case FieldEncoding::U16:
            return ImageU16(image, f.offset);
        case FieldEncoding::I16:
            return ImageI16(image, f.offset);
        case FieldEncoding::U32:
            return ImageU32(image, f.offset);
        case FieldEncoding::I32:
            return ImageI32(image, f.offset);
        default:
            return 0;
    }
}

// The year byte is added to 2000. An all-zero field is shown as "00.00.0000" rather than year
// 2000.
QString ReadDate(const AdapterImage& image, const ImageField& f) {
    const int day = Byte(image, f.offset);
    const int month = Byte(image, f.offset + 1u);
    const int year = Byte(image, f.offset + 2u);
    if (day == 0 && month == 0 && year == 0)
        return QStringLiteral("00.00.0000");
    return QStringLiteral("%1.%2.%3")
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(2000 + year, 4, 10, QLatin1Char('0'));
}

// Reading stops at the first zero byte or at the field width. Each byte becomes the character with
// the same code (Latin-1).
QString ReadChars(const AdapterImage& image, const ImageField& f) {
    QString text;
    for (std::uint32_t i = 0; i < f.width; ++i) {
        const std::uint8_t c = Byte(image, f.offset + i);
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

// Bytes 6 down to 1 are printed as two hex digits each, giving 12 upper-case digits; bytes 0 and 7
// of the field are not shown.
QString ReadRomCode(const AdapterImage& image, const ImageField& f) {
    QString digits;
    for (int i = 6; i >= 1; --i)
        digits += QStringLiteral("%1").arg(Byte(image, f.offset + static_cast<std::uint32_t>(i)), 2,
                                           16, QLatin1Char('0'));
    return digits.toUpper();
}

QByteArray ReadFieldBytes(const AdapterImage& image, const ImageField& f) {
    QByteArray bytes;
    for (std::uint32_t i = 0; i < f.width; ++i)
        bytes.append(static_cast<char>(Byte(image, f.offset + i)));
    return bytes;
}

// Nothing is written unless both bytes fit.
void SetImageU16(AdapterImage& image, std::uint16_t offset, std::uint16_t value) {
    if (!InImage(offset, 2))
        return;
    image.bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    image.bytes[offset + 1u] = static_cast<std::uint8_t>(value >> 8);
}

// Both halves are checked before either is written, so a value is never half stored.
void SetImageU32(AdapterImage& image, std::uint16_t offset, std::uint32_t value) {
    if (!InImage(offset, 4))
        return;
    SetImageU16(image, offset, static_cast<std::uint16_t>(value & 0xFFFF));
    SetImageU16(image, static_cast<std::uint16_t>(offset + 2),
                static_cast<std::uint16_t>(value >> 16));
}

void SetImageF32(AdapterImage& image, std::uint16_t offset, float value) {
    SetImageU32(image, offset, std::bit_cast<std::uint32_t>(value));
}

// The field is filled entirely: shorter input is zero-filled and longer input is cut at the width.
void SetFieldBytes(AdapterImage& image, const ImageField& f, const QByteArray& bytes) {
    if (!InImage(f.offset, f.width))
        return;
    for (std::uint32_t i = 0; i < f.width; ++i)
        image.bytes[f.offset + i] =
            i < static_cast<std::uint32_t>(bytes.size()) ? static_cast<std::uint8_t>(bytes[i]) : 0;
}

// Any text that does not parse, fails a range check or meets a width below 3 yields width zero
// bytes, which clears the field. Day and month are range-checked only on their own.
QByteArray EncodeDate(const QString& text, int width) {
    QByteArray bytes(width, '\0');
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{4})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch() || width < 3)
        return bytes;
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int year = m.captured(3).toInt();
    // The adapter keeps the year in one byte from 2000 on.
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 2000 || year > 2255)
        return bytes;
    bytes[0] = static_cast<char>(day);
    bytes[1] = static_cast<char>(month);
    bytes[2] = static_cast<char>(year - 2000);
    return bytes;
}

// The text is only cut here; SetFieldBytes zero-fills a shorter one.
QByteArray EncodeChars(const QString& text, int width) {
    QByteArray bytes = text.toLatin1();
    return bytes.left(width);
}

// The first digit pair goes to byte 6 and the last to byte 1, mirroring ReadRomCode. Bytes 0 and 7
// are kept from `current`, which is padded or cut to 8 bytes. Bad input returns an empty array.
QByteArray EncodeRomCode(const QString& digits, const QByteArray& current) {
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{12}$"));
    if (!form.match(digits).hasMatch())
        return {};
    QByteArray bytes = current.leftJustified(8, '\0', true);
    for (int i = 0; i < 6; ++i)
        bytes[6 - i] = static_cast<char>(digits.mid(2 * i, 2).toInt(nullptr, 16));
    return bytes;
}

std::vector<ImageWord> WordsForU16(std::uint16_t offset, std::uint16_t value) {
    return {{offset, value}};
}

std::vector<ImageWord> WordsForU32(std::uint16_t offset, std::uint32_t value) {
    return {{offset, static_cast<std::uint16_t>(value & 0xFFFF)},
            {static_cast<std::uint16_t>(offset + 2), static_cast<std::uint16_t>(value >> 16)}};
}

// The change is applied to a copy, and every aligned word touching the field is emitted with its
// neighbour bytes unchanged. For offset 5 and width 3, first is 4 and end is (5+3+1)&~1 = 8, so
// words 4 and 6 are sent and byte 4 keeps its current value. A field that does not fit gives no
// words.
std::vector<ImageWord> WordsForBytes(const ImageField& f, const QByteArray& bytes,
                                     const AdapterImage& current) {
    if (!InImage(f.offset, f.width))
        return {};
    AdapterImage next = current;
    SetFieldBytes(next, f, bytes);
    std::vector<ImageWord> words;
    const std::uint32_t first = f.offset & ~1u;
    const std::uint32_t end = std::min<std::uint32_t>((f.offset + f.width + 1u) & ~1u, kImageSize);
    for (std::uint32_t o = first; o < end; o += 2)
        words.push_back(
            {static_cast<std::uint16_t>(o), ImageU16(next, static_cast<std::uint16_t>(o))});
    return words;
}

void ApplyWords(AdapterImage& image, const std::vector<ImageWord>& words) {
    for (const ImageWord& w : words)
        SetImageU16(image, w.offset, w.value);
}

// The low nibble is the first member and the next nibble the second, so 0x21 gives {1, 2}.
AdapterKind DecodeAdapterKind(std::uint32_t word) {
    return {static_cast<int>(word & 0xF), static_cast<int>((word >> 4) & 0xF)};
}

// Bits 0–2, 3–5 and 6–7 hold the three numbers, and bits 8 and 9 the two flags. For example, 0x14B
// gives gridPoints 3, signalClass 1, kind 1 and withGrid set.
SensorWord DecodeSensorWord(std::uint16_t w) {
    SensorWord s;
    s.gridPoints = w & 0x7;
    s.signalClass = (w >> 3) & 0x7;
    s.kind = (w >> 6) & 0x3;
    s.withGrid = (w & 0x100) != 0;
    s.withPinole = (w & 0x200) != 0;
    return s;
}

std::uint16_t EncodeSensorWord(const SensorWord& s) {
    // Each value is masked to its width so it cannot spill into a neighbouring field.
    return static_cast<std::uint16_t>((s.gridPoints & 0x7) | ((s.signalClass & 0x7) << 3) |
                                      ((s.kind & 0x3) << 6) | (s.withGrid ? 0x100 : 0) |
                                      (s.withPinole ? 0x200 : 0));
}

// Nibble i holds element i: the low three bits are the colour and the top bit marks it available.
// 0x00A3 gives element 0 colour 3 unavailable and element 1 colour 2 available.
ElementWord DecodeElementWord(std::uint16_t w) {
    ElementWord e;
    for (int i = 0; i < 4; ++i) {
        const int group = (w >> (4 * i)) & 0xF;
        e[static_cast<std::size_t>(i)] = {group & 0x7, (group & 0x8) != 0};
    }
    return e;
}

std::uint16_t EncodeElementWord(const ElementWord& e) {
    std::uint16_t w = 0;
    for (int i = 0; i < 4; ++i) {
        const ElementBits& b = e[static_cast<std::size_t>(i)];
        w = static_cast<std::uint16_t>(w |
                                       (((b.color & 0x7) | (b.available ? 0x8 : 0)) << (4 * i)));
    }
    return w;
}

// Bits 0–3 are the buttons, bit 4 the cycle pulse and bit 5 the second sensor group.
ControlWord DecodeControlWord(std::uint16_t w) {
    ControlWord c;
    for (int i = 0; i < 4; ++i)
        c.buttonPressed[static_cast<std::size_t>(i)] = (w & (1u << i)) != 0;
    c.cyclePulse = (w & 0x10) != 0;
    c.sensorGroup2 = (w & 0x20) != 0;
    return c;
}

std::uint16_t EncodeControlWord(const ControlWord& c) {
    std::uint16_t w = 0;
    for (int i = 0; i < 4; ++i)
        if (c.buttonPressed[static_cast<std::size_t>(i)])
            w = static_cast<std::uint16_t>(w | (1u << i));
    return static_cast<std::uint16_t>(w | (c.cyclePulse ? 0x10 : 0) | (c.sensorGroup2 ? 0x20 : 0));
}

// Bits 0–7 hold four 2-bit LED values, bits 8–11 and 12–14 the two service requests; bit 15 is
// ignored here and written as 0.
OutputWord DecodeOutputWord(std::uint16_t w) {
    OutputWord o;
    for (int i = 0; i < 4; ++i)
        o.led[static_cast<std::size_t>(i)] = (w >> (2 * i)) & 0x3;
    o.serviceRequest1 = (w >> 8) & 0xF;
    o.serviceRequest2 = (w >> 12) & 0x7;
    return o;
}

std::uint16_t EncodeOutputWord(const OutputWord& o) {
    std::uint16_t w = 0;
    for (int i = 0; i < 4; ++i)
        w = static_cast<std::uint16_t>(w | ((o.led[static_cast<std::size_t>(i)] & 0x3) << (2 * i)));
    return static_cast<std::uint16_t>(w | ((o.serviceRequest1 & 0xF) << 8) |
                                      ((o.serviceRequest2 & 0x7) << 12));
}

}  // namespace bp
