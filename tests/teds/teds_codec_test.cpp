/*
 * Tests the TEDS codec, which maps a TedsRecord's fields to and from its 128-byte image. It covers
 * bit-field reads and writes that can skip page checksums, the CRC-16 over the data bytes,
 * per-page checksums, day-count dates and image files. Round-trip cases pair what is written with
 * what a read-back must give, so cutting values to their field widths is checked as well as plain
 * equality. Hand-built bytes pin the bit order that a round trip alone would accept.
 */
#include "teds/teds_codec.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

#include <bit>
#include <cstring>
#include <limits>
#include <random>

namespace bp {
namespace {

// Raw bit patterns let NaN equal itself and keep -0.0 apart from 0.0, which a float comparison
// would not.
std::uint32_t Bits(float f) {
    return std::bit_cast<std::uint32_t>(f);
}

// Field-by-field equality with floats compared bit for bit (NaN payloads included).
void ExpectSameFields(const TedsRecord& a, const TedsRecord& b) {
    EXPECT_EQ(a.MfgID, b.MfgID);
    EXPECT_EQ(a.ModelNr, b.ModelNr);
    EXPECT_EQ(a.VersionLetter, b.VersionLetter);
    EXPECT_EQ(a.VersionNr, b.VersionNr);
    EXPECT_EQ(a.SerialNr, b.SerialNr);
    EXPECT_EQ(a.Selector, b.Selector);
    EXPECT_EQ(a.TemplateID, b.TemplateID);
    EXPECT_EQ(a.ModelNr_1, b.ModelNr_1);
    EXPECT_EQ(a.MfgDate, b.MfgDate);
    EXPECT_EQ(a.ElectricalUnit, b.ElectricalUnit);
    EXPECT_EQ(Bits(a.ElectricalMin), Bits(b.ElectricalMin));
    EXPECT_EQ(Bits(a.ElectricalMax), Bits(b.ElectricalMax));
    EXPECT_EQ(a.PhysicalUnit, b.PhysicalUnit);
    EXPECT_EQ(Bits(a.PhysicalMin), Bits(b.PhysicalMin));
    EXPECT_EQ(Bits(a.PhysicalMax), Bits(b.PhysicalMax));
    EXPECT_EQ(a.CalibDate, b.CalibDate);
    EXPECT_EQ(a.Signature, b.Signature);
    EXPECT_EQ(a.CalibCount, b.CalibCount);
    EXPECT_EQ(a.SupportCount, b.SupportCount);
    for (int i = 0; i < kTedsGridPoints; ++i) {
        EXPECT_EQ(Bits(a.grid[i].physical), Bits(b.grid[i].physical)) << "pair " << i + 1;
        EXPECT_EQ(Bits(a.grid[i].electrical), Bits(b.grid[i].electrical)) << "pair " << i + 1;
    }
    EXPECT_EQ(a.TemplateEnd, b.TemplateEnd);
}

// Grid pair i has electrical 0.5 + 0.4·i and physical -1000 + 1100·i, so pair 9 is (4.1, 8900).
TedsRecord Typical() {
    TedsRecord r;
    r.MfgID = 4711;
    r.ModelNr = 12345;
    r.VersionLetter = 'C';
    r.VersionNr = 7;
    r.SerialNr = 1234567;
    r.Selector = 2;
    r.TemplateID = 0x2A;
    r.ModelNr_1 = 9876;
    r.MfgDate = 9000;
    r.ElectricalUnit = 0;
    r.ElectricalMin = 0.5f;
    r.ElectricalMax = 4.5f;
    r.PhysicalUnit = 1;
    r.PhysicalMin = -1000.0f;
    r.PhysicalMax = 10000.0f;
    r.CalibDate = 10000;
    r.Signature = "KLM";
    r.CalibCount = 17;
    r.SupportCount = 10;
    for (int i = 0; i < kTedsGridPoints; ++i)
        r.grid[i] = {0.5f + 0.4f * static_cast<float>(i),
                     -1000.0f + 1100.0f * static_cast<float>(i)};
    r.TemplateEnd = 5;
    return r;
}

struct RoundTripCase {
    const char* name;
    TedsRecord written;
    TedsRecord expected;  // what a read-back gives
};

std::vector<RoundTripCase> RoundTripCases() {
    std::vector<RoundTripCase> cases;
    cases.push_back({"typical", Typical(), Typical()});

    TedsRecord max;
    // Every field set to the largest value its width holds, for example CalibCount 2047 for 11
    // bits.
    max.MfgID = 16383;
    max.ModelNr = 32767;
    max.VersionLetter = 'Z';
    max.VersionNr = 63;
    max.SerialNr = 0xFFFFFF;
    max.Selector = 3;
    max.TemplateID = 255;
    max.ModelNr_1 = 16383;
    max.MfgDate = 65535;
    max.ElectricalUnit = 255;
    max.PhysicalUnit = 255;
    max.CalibDate = 65535;
    max.Signature = "~~~";
    max.CalibCount = 2047;
    max.SupportCount = 255;
    max.TemplateEnd = 7;
    for (auto& g : max.grid)
        g = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()};
    cases.push_back({"maxima", max, max});

    TedsRecord wide = Typical();
    // Only the low bits survive: 0x7A654321 becomes 0x654321, 2053 becomes 5, 0xC001 & 0x3FFF
    // becomes 1, and 0xFF & 7 becomes 7.
    wide.SerialNr = 0x7A654321;  // 24 bits kept
    wide.CalibCount = 2048 + 5;  // 11 bits kept
    wide.MfgID = 0xC001;         // 14 bits kept
    wide.TemplateEnd = 0xFF;     // 3 bits kept
    TedsRecord wideBack = wide;
    wideBack.SerialNr = 0x654321;
    wideBack.CalibCount = 5;
    wideBack.MfgID = 0x0001;
    wideBack.TemplateEnd = 7;
    cases.push_back({"truncations", wide, wideBack});

    for (const char* sig : {"", "A", "AB"}) {
        TedsRecord s = Typical();
        s.Signature = sig;
        cases.push_back({"short signature", s, s});
    }
    TedsRecord high = Typical();
    // Signature characters are stored in 7 bits each, so 0xC1 reads back as 0x41, 'A'.
    high.Signature = "\xC1Z";  // upper bit dropped
    TedsRecord highBack = high;
    highBack.Signature = "AZ";
    cases.push_back({"8-bit signature", high, highBack});

    // Floats are stored as raw 32-bit patterns, so NaN payloads, infinities, -0.0 and denormals
    // come back bit for bit.
    TedsRecord floats = Typical();
    floats.ElectricalMin = std::numeric_limits<float>::quiet_NaN();
    floats.ElectricalMax = std::numeric_limits<float>::infinity();
    floats.PhysicalMin = -std::numeric_limits<float>::infinity();
    floats.PhysicalMax = -0.0f;
    floats.grid[3] = {std::numeric_limits<float>::denorm_min(), std::bit_cast<float>(0x7FC12345u)};
    floats.grid[4] = {std::bit_cast<float>(0xFFFFFFFFu), 1e-30f};
    floats.grid[6] = {123.25f, std::bit_cast<float>(0x89ABCDEFu)};
    cases.push_back({"special floats", floats, floats});
    return cases;
}

TEST(TedsCodec, CrcTableAndCheckValues) {
    // Fixed table entries and check strings pin the CRC, so any change to its table or loop shows
    // here.
    const auto& t = TedsCrcTable();
    EXPECT_EQ(t[0], 0x0000);
    EXPECT_EQ(t[1], 0x2042);
    EXPECT_EQ(t[2], 0x4084);
    EXPECT_EQ(t[3], 0x60C6);
    EXPECT_EQ(t[4], 0x9129);
    EXPECT_EQ(t[0x80], 0x0000);
    EXPECT_EQ(t[0xFF], 0x3CA2);
    const struct {
        const char* text;
        std::uint16_t crc;
    } vectors[] = {{"123456789", 0x7B4D}, {"abc", 0x160B}, {"", 0x0000}};
    for (const auto& v : vectors) {
        EXPECT_EQ(
            TedsCrc16Bytes(reinterpret_cast<const std::uint8_t*>(v.text), std::strlen(v.text)),
            v.crc)
            << v.text;
    }
}

TEST(TedsCodec, ZeroImageDecodes) {
    TedsRecord r;
    r.Signature = "XYZ";
    r.VersionLetter = 'Q';
    DecodeTedsImage(r);
    // A zero field decodes to 0x40 for the version letter, an empty signature and day 0, which is
    // 01.01.1998.
    EXPECT_EQ(r.VersionLetter, 0x40);
    EXPECT_EQ(r.Signature, "");
    EXPECT_EQ(r.MfgDate, 0);
    EXPECT_EQ(r.CalibDate, 0);
    EXPECT_EQ(TedsDayText(r.MfgDate), "01.01.1998");
    EXPECT_EQ(Bits(r.PhysicalMax), 0u);
}

// Hand-built bytes: catches bit-order mistakes that a round trip alone would hide.
TEST(TedsCodec, DecodesHandBuiltBytes) {
    TedsRecord r;
    r.image[1] = 0x34;
    r.image[2] = 0xD2;  // MfgID high bits 0x12, ModelNr bits 0-1 = 3
    r.image[3] = 0x01;  // ModelNr bit 2
    r.image[4] = 0x61;  // ModelNr bit 10, VersionLetter bits 0-2 = 3
    r.image[5] = 0xA9;  // VersionLetter bit 3, VersionNr 42
    r.image[6] = 0x56;
    r.image[7] = 0x34;
    r.image[8] = 0x12;
    r.image[9] = 0xA9;   // Selector 1, TemplateID low 6 bits 0x2A
    r.image[10] = 0x0E;  // TemplateID 0xAA, ModelNr_1 3
    r.image[35] = 0x41;
    r.image[36] = 0xE1;
    r.image[37] = 0xB0;   // signature top bits 0x10, CalibCount 5
    r.image[38] = 0x01;   // CalibCount bit 3
    r.image[124] = 0xFE;  // TemplateEnd 6, upper bits belong to no field
    DecodeTedsImage(r);
    EXPECT_EQ(r.MfgID, 0x1234);
    // ModelNr collects bits 0–1 = 3, bit 2 = 4 and bit 10 = 1024, giving 1031. CalibCount likewise
    // gives 5 + 8 = 13.
    EXPECT_EQ(r.ModelNr, 1031);
    // The letter is 0x40 plus its 4 stored bits: 3 + 8 = 11 gives 0x4B, 'K'.
    EXPECT_EQ(r.VersionLetter, 'K');
    EXPECT_EQ(r.VersionNr, 42);
    EXPECT_EQ(r.SerialNr, 0x123456);
    EXPECT_EQ(r.Selector, 1);
    EXPECT_EQ(r.TemplateID, 0xAA);
    EXPECT_EQ(r.ModelNr_1, 3);
    EXPECT_EQ(r.Signature, "ABC");
    EXPECT_EQ(r.CalibCount, 13);
    EXPECT_EQ(r.TemplateEnd, 6);
}

TEST(TedsCodec, EncodeDecodeGivesEveryFieldBack) {
    for (const auto& c : RoundTripCases()) {
        SCOPED_TRACE(c.name);
        TedsRecord r = c.written;
        EncodeTedsImage(r);
        TedsRecord back;
        back.image = r.image;
        DecodeTedsImage(back);
        ExpectSameFields(back, c.expected);
        // The decoded CRC equals both a fresh computation and the value the encoder stored. Each
        // page's bytes sum to 0 mod 256 because its checksum byte balances the page.
        EXPECT_EQ(back.Crc16, TedsCrc16(r.image));
        EXPECT_EQ(back.Crc16, r.Crc16);
        for (int page = 0; page < kTedsPageCount; ++page) {
            unsigned sum = 0;
            for (int i = 0; i < kTedsPageSize; ++i)
                sum += r.image[page * kTedsPageSize + i];
            EXPECT_EQ(sum % 256, 0u) << "page " << page;
            EXPECT_EQ(back.PageChecksum[page], r.PageChecksum[page]);
        }
        EXPECT_TRUE(TedsCrcMatches(r.image));
    }
}

TEST(TedsCodec, CrcCoversDataBytesOnly) {
    TedsRecord r = Typical();
    EncodeTedsImage(r);
    std::vector<std::uint8_t> data;
    // The CRC covers bytes 0 to 121 except the page checksum bytes at 0, 32, 64 and 96.
    for (int i = 0; i < 122; ++i) {
        if (i % 32 != 0)
            data.push_back(r.image[i]);
    }
    EXPECT_EQ(r.Crc16, TedsCrc16Bytes(data.data(), data.size()));
    // Checksum bytes and the bytes after the CRC do not change it.
    TedsImage other = r.image;
    for (int i : {0, 32, 64, 96, 122, 123, 125, 127})
        other[i] ^= 0x5A;
    EXPECT_EQ(TedsCrc16(other), r.Crc16);
}

TEST(TedsCodec, WritingAFieldKeepsEveryOtherBit) {
    struct Field {
        const char* name;
        int position, width, skip;
    };
    // Positions are bit offsets into the image, so CalibCount at 298 starts in byte 37. A skip of
    // 3 steps the field over byte 96, as the next test shows.
    const Field fields[] = {{"ModelNr", 17, 15, 0},
                            {"VersionLetter", 34, 5, 0},
                            {"CalibCount", 298, 11, 0},
                            {"Signature", 287, 21, 0},
                            {"pair 7 electrical", 8 * 93 + 7, 32, 3}};
    std::mt19937 rng(7);
    for (const auto& f : fields) {
        SCOPED_TRACE(f.name);
        TedsImage image;
        for (auto& b : image)
            b = static_cast<std::uint8_t>(rng());
        for (std::uint32_t value : {0u, 0xFFFFFFFFu, 0x5A5A5A5Au}) {
            const TedsImage before = image;
            WriteTedsBits(image, value, f.position, f.width, f.skip);
            // A width of 32 is handled apart because shifting 1u by 32 is undefined.
            const std::uint32_t mask = f.width == 32 ? 0xFFFFFFFFu : (1u << f.width) - 1;
            EXPECT_EQ(ReadTedsBits(image, f.position, f.width, f.skip), value & mask);
            // Clearing the field in both images must leave them identical.
            TedsImage a = image, b = before;
            WriteTedsBits(a, 0, f.position, f.width, f.skip);
            WriteTedsBits(b, 0, f.position, f.width, f.skip);
            EXPECT_EQ(a, b);
        }
    }
}

TEST(TedsCodec, SkipStepsOverThePageChecksum) {
    TedsImage image{};
    image[96] = 0x77;
    // The 32-bit value fills bytes 93 to 95, steps over byte 96, the page checksum, and ends in
    // byte 97.
    WriteTedsBits(image, 0x44332211, 8 * 93 + 7, 32, 3);
    EXPECT_EQ(image[93], 0x11);
    EXPECT_EQ(image[94], 0x22);
    EXPECT_EQ(image[95], 0x33);
    EXPECT_EQ(image[96], 0x77);
    EXPECT_EQ(image[97], 0x44);
}

TEST(TedsCodec, GridPairsAroundPageBordersUseTheDataBytes) {
    TedsRecord r;
    // Distinct byte values 1 to 16 show where each float byte lands. Pair 3 starts at byte 65,
    // after checksum byte 64, and is stored little-endian. Pair 6's electrical value ends at byte
    // 97, stepping over 96.
    r.grid[3].physical = std::bit_cast<float>(0x04030201u);
    r.grid[3].electrical = std::bit_cast<float>(0x08070605u);
    r.grid[4].physical = std::bit_cast<float>(0x0C0B0A09u);
    r.grid[6].electrical = std::bit_cast<float>(0x100F0E0Du);
    EncodeTedsImage(r);
    const std::uint8_t expected[][2] = {{65, 1},  {68, 4},  {69, 5},  {72, 8}, {73, 9},
                                        {76, 12}, {93, 13}, {95, 15}, {97, 16}};
    for (const auto& e : expected)
        EXPECT_EQ(r.image[e[0]], e[1]) << "byte " << int(e[0]);
}

TEST(TedsCodec, AnyImageDecodesAndReencodesStably) {
    std::mt19937 rng(1451);
    // For 500 random images, decoding, re-encoding and decoding again must give the same fields.
    // The comparison is on decoded values, so rewritten checksum bytes do not matter.
    for (int n = 0; n < 500; ++n) {
        TedsRecord r;
        for (auto& b : r.image)
            b = static_cast<std::uint8_t>(rng());
        const TedsImage raw = r.image;
        DecodeTedsImage(r);
        TedsRecord again = r;
        EncodeTedsImage(again);
        // Bytes outside every field travel unchanged.
        EXPECT_EQ(again.image[125], raw[125]);
        EXPECT_EQ(again.image[127], raw[127]);
        EXPECT_EQ(again.image[124] & 0xF8, raw[124] & 0xF8);
        TedsRecord back;
        back.image = again.image;
        DecodeTedsImage(back);
        ExpectSameFields(back, r);
    }
}

TEST(TedsCodec, DayCounts) {
    // Dates are seconds, and day 0 starts at 883612800. One second before that gives -1/86400,
    // which is truncated toward zero to 0.
    EXPECT_EQ(TedsDaysFromDate(883612800), 0);
    EXPECT_EQ(TedsDaysFromDate(883612800 + 86399), 0);
    EXPECT_EQ(TedsDaysFromDate(883612800 + 365 * 86400), 365);
    EXPECT_EQ(TedsDaysFromDate(883612800 - 1), 0);  // truncated toward zero
    EXPECT_EQ(TedsDateFromDays(365), 883612800 + 365 * 86400);
    EXPECT_EQ(TedsDayText(365), "01.01.1999");
    // Day 365 is 01.01.1999 and day 10000 is 19.05.2025 in the day.month.year form.
    EXPECT_EQ(TedsDayText(10000), "19.05.2025");
}

TEST(TedsCodec, ImageFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TedsRecord r = Typical();
    EncodeTedsImage(r);
    const QString path = dir.filePath("chip.bin");
    // Both functions return 1 on success and 0 on failure. A 127-byte file, a missing file and a
    // folder that does not exist all fail.
    ASSERT_EQ(SaveTedsImage(r.image, path), 1);
    TedsImage back{};
    ASSERT_EQ(LoadTedsImage(back, path), 1);
    EXPECT_EQ(back, r.image);

    QFile shortFile(dir.filePath("short.bin"));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write(QByteArray(127, '\1'));
    shortFile.close();
    EXPECT_EQ(LoadTedsImage(back, shortFile.fileName()), 0);
    EXPECT_EQ(LoadTedsImage(back, dir.filePath("missing.bin")), 0);
    EXPECT_EQ(SaveTedsImage(r.image, dir.filePath("no/such/folder/x.bin")), 0);
}

}  // namespace
}  // namespace bp
