/*
 * Checks the adapter image layout and its codecs. Every fixed, per-sensor and grid field must lie
 * inside the image without overlaps, and a few offsets are pinned to known values. ROM codes,
 * dates and character fields must convert both ways. Word lists built for a write must land back
 * as the value written, and the packed bit-field words must decode and re-encode unchanged. Each
 * test builds its own AdapterImage, so no state carries from one test to the next.
 */
#include "link/image_map.h"

#include <gtest/gtest.h>

#include <vector>

namespace bp {
namespace {

// Half-open byte range [begin, end) of one field, compared pairwise for overlaps.
struct Span {
    std::uint32_t begin, end;
};
Span SpanOf(const ImageField& f) {
    // Adding 0u makes the sum unsigned before it is stored in the uint32_t span.
    return {f.offset, f.offset + 0u + f.width};
}

// Every field, sensor blocks included, lies in the image and no two overlap.
TEST(ImageMap, FieldsFitAndDoNotOverlap) {
    std::vector<Span> spans;
    for (const ImageField& f : kImageMap)
        spans.push_back(SpanOf(f));
    for (int k = 0; k < kSensorCount; ++k) {
        for (const ImageField& f : kSensorMap) {
            ASSERT_LE(f.offset + f.width, kSensorBlockSize);
            const std::uint32_t begin = SensorBlockOffset(k) + 0u + f.offset;
            spans.push_back({begin, begin + f.width});
        }
        for (int j = 0; j < kGridPointCount; ++j)
            for (int v = 0; v < static_cast<int>(GridValue::Count); ++v) {
                const ImageField g = GridField(k, j, static_cast<GridValue>(v));
                spans.push_back(SpanOf(g));
            }
    }
    // The sensor blocks end exactly where the ROM code field starts, so no gap is left between
    // them.
    EXPECT_EQ(SensorBlockOffset(kSensorCount), Field(ImageFieldId::AdapterROMID).offset);
    for (std::size_t a = 0; a < spans.size(); ++a) {
        EXPECT_LE(spans[a].end, kImageSize);
        // Two spans are disjoint when one ends at or before the other begins. All pairs are
        // compared, and a failure prints both start offsets.
        for (std::size_t b = a + 1; b < spans.size(); ++b)
            EXPECT_TRUE(spans[a].end <= spans[b].begin || spans[b].end <= spans[a].begin)
                << spans[a].begin << " " << spans[b].begin;
    }
}

TEST(ImageMap, KnownOffsets) {
    EXPECT_EQ(SensorField(0, SensorFieldId::CalibratedValue).offset, 188);
    // Sensors 0 and 5 hold the same field 680 bytes apart, which is 136 bytes per sensor step.
    EXPECT_EQ(SensorField(5, SensorFieldId::CalibratedValue).offset, 868);
    EXPECT_EQ(GridField(1, 2, GridValue::Scale).offset, 0x50 + 0x88 + 0x20 + 4);
    EXPECT_EQ(Field(ImageFieldId::ControlWord).offset, 954);
}

TEST(ImageMap, RomCodeDateAndChars) {
    AdapterImage image;
    SetFieldBytes(image, Field(ImageFieldId::AdapterROMID),
                  QByteArray::fromHex("0011223344556677"));
    // Reading uses the middle six bytes, last first, as hex text. Here that gives 66 55 44 33 22
    // 11, and the first and last bytes are not part of the text.
    EXPECT_EQ(ReadRomCode(image, Field(ImageFieldId::AdapterROMID)), "665544332211");
    // Encoding writes the six bytes back in reverse and keeps the first and last bytes of the
    // given template, here 00 and FF.
    const QByteArray back = EncodeRomCode("665544332211", QByteArray::fromHex("00000000000000FF"));
    EXPECT_EQ(back, QByteArray::fromHex("00112233445566FF"));
    // A code with only eleven digits gives an empty result.
    EXPECT_TRUE(EncodeRomCode("66554433221", {}).isEmpty());

    struct DateCase {
        QByteArray bytes;
        QString text;
    };
    // Dates are stored as day, month, year minus 2000 and a zero byte, so 0F 03 14 00 is
    // 15.03.2020. All-zero bytes read as 00.00.0000.
    for (const DateCase& c : {DateCase{QByteArray::fromHex("0F031400"), "15.03.2020"},
                              DateCase{QByteArray::fromHex("00000000"), "00.00.0000"},
                              DateCase{QByteArray::fromHex("1F0C6300"), "31.12.2099"}}) {
        SetFieldBytes(image, Field(ImageFieldId::MaintLastDate), c.bytes);
        EXPECT_EQ(ReadDate(image, Field(ImageFieldId::MaintLastDate)), c.text);
        EXPECT_EQ(EncodeDate(c.text), c.bytes);
    }
    // Out-of-range days or months, years before 2000, a short year, non-date text and empty text
    // all encode to four zero bytes.
    for (const char* bad : {"", "32.01.2020", "01.13.2020", "01.01.1999", "1.1.20", "xx"})
        EXPECT_EQ(EncodeDate(bad), QByteArray(4, '\0')) << bad;
    // A width of 3 drops the trailing byte, and one-digit day and month are accepted: 5, 6 and
    // 2021 - 2000 = 0x15.
    EXPECT_EQ(EncodeDate("5.6.2021", 3), QByteArray::fromHex("050615"));

    SetFieldBytes(image, Field(ImageFieldId::AdapterSignature), "ABCD");
    EXPECT_EQ(ReadChars(image, Field(ImageFieldId::AdapterSignature)), "ABCD");  // no terminator
    // Reading stops at the first NUL byte, so the bytes after it are ignored.
    SetFieldBytes(image, Field(ImageFieldId::AdapterID), QByteArray("AB\0junk", 7));
    EXPECT_EQ(ReadChars(image, Field(ImageFieldId::AdapterID)), "AB");
    // EncodeChars cuts the text to the 14-byte width and keeps the Latin-1 character as a single
    // byte.
    SetFieldBytes(image, Field(ImageFieldId::AdapterID),
                  EncodeChars(QString::fromLatin1("AD-4711-\xE4-long-long"), 14));
    EXPECT_EQ(ReadChars(image, Field(ImageFieldId::AdapterID)),
              QString::fromLatin1("AD-4711-\xE4-long"));
}

// What the adapter holds after the words of a write equals the value written.
TEST(ImageMap, WordsRoundTrip) {
    AdapterImage adapter;
    // A distinct byte pattern shows whether a write changes bytes outside its field.
    for (std::size_t i = 0; i < kImageSize; ++i)
        adapter.bytes[i] = static_cast<std::uint8_t>(i * 13);
    const AdapterImage before = adapter;

    const auto cycles = WordsForU32(Field(ImageFieldId::AdapterCyclesTotal).offset, 0x12345678);
    ASSERT_EQ(cycles.size(), 2u);
    // A 32-bit value becomes two words: the low half at the field offset and the high half two
    // bytes later.
    EXPECT_EQ(cycles[0], (ImageWord{0x00C, 0x5678}));
    EXPECT_EQ(cycles[1], (ImageWord{0x00E, 0x1234}));
    ApplyWords(adapter, cycles);
    EXPECT_EQ(ReadNumber(adapter, Field(ImageFieldId::AdapterCyclesTotal)), 0x12345678);

    const ImageField outMin = SensorField(3, SensorFieldId::OutputMin);
    // A negative 16-bit value is written as its two's complement, and ReadNumber returns it signed
    // for this field.
    ApplyWords(adapter, WordsForU16(outMin.offset, static_cast<std::uint16_t>(-1200)));
    EXPECT_EQ(ReadNumber(adapter, outMin), -1200);
    const ImageField raw = SensorField(2, SensorFieldId::RawSignal);
    ApplyWords(adapter, WordsForU32(raw.offset, static_cast<std::uint32_t>(-98765)));
    EXPECT_EQ(ReadNumber(adapter, raw), -98765);
    const ImageField f1 = GridField(0, 5, GridValue::Float1);
    SetImageF32(adapter, f1.offset, 1.5f);
    EXPECT_EQ(ImageF32(adapter, f1.offset), 1.5f);

    const auto id = WordsForBytes(Field(ImageFieldId::AdapterID), "AB", adapter);
    // Seven words cover the 14-byte field, and the bytes after the text are written as zeros.
    ASSERT_EQ(id.size(), 7u);
    EXPECT_EQ(id[0], (ImageWord{0x388, 0x4241}));  // low byte holds the earlier character
    EXPECT_EQ(id[1].value, 0);
    ApplyWords(adapter, id);
    EXPECT_EQ(ReadChars(adapter, Field(ImageFieldId::AdapterID)), "AB");

    // A three-byte date: the fourth byte of its second word keeps what the adapter holds.
    const ImageField date = Field(ImageFieldId::ElectronicProductionDate);
    const auto words = WordsForBytes(date, EncodeDate("15.03.2020", 3), adapter);
    ASSERT_EQ(words.size(), 2u);
    // The second word covers bytes 0x3B4 and 0x3B5. Byte 0x3B5 lies outside the date, so its value
    // is taken from the adapter copy and survives the write.
    EXPECT_EQ(words[1].value >> 8, before.bytes[0x3B5]);
    ApplyWords(adapter, words);
    EXPECT_EQ(ReadDate(adapter, date), "15.03.2020");
    EXPECT_EQ(adapter.bytes[0x3B5], before.bytes[0x3B5]);
}

TEST(ImageMap, PackedWordsRoundTrip) {
    // Sensor words use the low 10 bits, so every value below 0x400 survives a decode and
    // re-encode.
    for (std::uint32_t w = 0; w < 0x400; ++w)
        EXPECT_EQ(EncodeSensorWord(DecodeSensorWord(static_cast<std::uint16_t>(w))), w);
    for (std::uint32_t w = 0; w < 0x10000; w += 7) {
        const auto v = static_cast<std::uint16_t>(w);
        // Element words keep all 16 bits, control words only the low 6 and output words the low
        // 15. Every seventh value is tried.
        ASSERT_EQ(EncodeElementWord(DecodeElementWord(v)), v);
        ASSERT_EQ(EncodeControlWord(DecodeControlWord(v)), v & 0x3F);
        ASSERT_EQ(EncodeOutputWord(DecodeOutputWord(v)), v & 0x7FFF);
    }
    // Bits 0-2 give 5, bits 3-5 give 2 and bit 6 gives 1, while bits 8 and 9 set the two flags.
    const SensorWord s = DecodeSensorWord(0x0200 | 0x0100 | (1 << 6) | (2 << 3) | 5);
    EXPECT_EQ(s, (SensorWord{5, 2, 1, true, true}));
    // 0xA09B splits into the nibbles B, 9, 0 and A, counted from the low end. Each nibble's low
    // two bits are the value and bit 3 is the flag, so B = 1011 gives {3, true}.
    const ElementWord e = DecodeElementWord(0xA09B);
    EXPECT_EQ(e[0], (ElementBits{3, true}));
    EXPECT_EQ(e[1], (ElementBits{1, true}));
    EXPECT_EQ(e[2], (ElementBits{0, false}));
    EXPECT_EQ(e[3], (ElementBits{2, true}));
    // The low byte 0xE4 holds four 2-bit LED states, 00, 01, 10 and 11 from the bottom. Above it,
    // bits 8-11 give 8 and bits 12-14 give 4.
    const OutputWord o = DecodeOutputWord(0x48E4);
    EXPECT_EQ(o.led, (std::array<int, 4>{0, 1, 2, 3}));
    EXPECT_EQ(o.serviceRequest1, 8);
    EXPECT_EQ(o.serviceRequest2, 4);
    // The low nibble of 0x5A is the device and the high nibble is the type.
    EXPECT_EQ(DecodeAdapterKind(0x5A).device, 0xA);
    EXPECT_EQ(DecodeAdapterKind(0x5A).type, 0x5);
}

}  // namespace
}  // namespace bp
