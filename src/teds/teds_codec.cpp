/*
 * Converts between the raw chip image and a decoded TedsRecord by walking the layout table:
 * ForEachBit locates each field's bits, and SetField or FieldBits turns them into record members.
 * Decoding copies every entry, page checksums and CRC included. Encoding writes only the value
 * fields, then recomputes the CRC and after it the four page checksums, because the CRC bytes lie
 * in page 3. Helpers convert day counts and move raw images to and from files.
 */
#include "teds/teds_codec.h"

#include <QDate>
#include <QFile>
#include <QSaveFile>
#include <bit>
#include <new>

namespace bp {

namespace {

// Entry i is byte i run through eight shift-and-XOR steps with 0x1021, so CrcStep needs only one
// lookup per byte.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned v = i << 8;
        // Shift first, then test the new top bit: this is what the chips carry.
        for (int k = 0; k < 8; ++k) {
            v = (v << 1) & 0xFFFF;
            if (v & 0x8000)
                v ^= 0x1021;
        }
        table[i] = static_cast<std::uint16_t>(v);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

// Picks the table entry from the register's high byte XOR the input byte, then shifts the low byte
// up and XORs the entry in; both CRC functions start the register at 0 and apply no final XOR.
constexpr std::uint16_t CrcStep(std::uint16_t reg, std::uint8_t x) {
    const unsigned index = ((reg >> 8) ^ x) & 0xFF;
    return static_cast<std::uint16_t>(((reg << 8) ^ kCrcTable[index]) & 0xFFFF);
}

// Days from 1 January 1970 to 1 January 1998, in seconds.
constexpr std::int64_t kEpochOffset = 883612800;
constexpr std::int64_t kSecondsPerDay = 86400;

// Packs up to three 7-bit characters with the first in the lowest bits; missing characters become
// 0 and any past the third are dropped. For "AB" the loop shifts in 0, then 'B', then 'A', giving
// ('B' << 7) | 'A'.
std::uint32_t EncodeSignature(const std::string& text) {
    std::uint32_t v = 0;
    for (int i = 2; i >= 0; --i) {
        const std::uint32_t code =
            i < static_cast<int>(text.size()) ? static_cast<unsigned char>(text[i]) & 0x7Fu : 0u;
        v = (v << 7) | code;
    }
    return v;
}

// Zero groups are skipped, so an all-zero field gives an empty string.
std::string DecodeSignature(std::uint32_t v) {
    std::string text;
    for (int i = 0; i < 3; ++i) {
        const char code = static_cast<char>((v >> (7 * i)) & 0x7F);
        if (code != 0)
            text.push_back(code);
    }
    return text;
}

// The record member a layout entry stands for, as raw bits.
std::uint32_t FieldBits(const TedsRecord& r, const TedsFieldSpec& f) {
    // Floats go out as their bit patterns; VersionLetter keeps only its low 5 bits, so 0x41 is
    // written as 1.
    switch (f.field) {
        case TedsField::MfgID:
            return r.MfgID;
        case TedsField::ModelNr:
            return r.ModelNr;
        case TedsField::VersionLetter:
            return r.VersionLetter & 0x1Fu;
        case TedsField::VersionNr:
            return r.VersionNr;
        case TedsField::SerialNr:
            return static_cast<std::uint32_t>(r.SerialNr);
        case TedsField::Selector:
            return r.Selector;
        case TedsField::TemplateID:
            return r.TemplateID;
        case TedsField::ModelNr_1:
            return r.ModelNr_1;
        case TedsField::MfgDate:
            return r.MfgDate;
        case TedsField::PhysicalUnit:
            return r.PhysicalUnit;
        case TedsField::PhysicalMin:
            return std::bit_cast<std::uint32_t>(r.PhysicalMin);
        case TedsField::PhysicalMax:
            return std::bit_cast<std::uint32_t>(r.PhysicalMax);
        case TedsField::ElectricalUnit:
            return r.ElectricalUnit;
        case TedsField::ElectricalMin:
            return std::bit_cast<std::uint32_t>(r.ElectricalMin);
        case TedsField::ElectricalMax:
            return std::bit_cast<std::uint32_t>(r.ElectricalMax);
        case TedsField::CalibDate:
            return r.CalibDate;
        case TedsField::Signature:
            return EncodeSignature(r.Signature);
        case TedsField::CalibCount:
            return r.CalibCount;
        case TedsField::SupportCount:
            return r.SupportCount;
        case TedsField::GridPhysical:
            return std::bit_cast<std::uint32_t>(r.grid[f.index].physical);
        case TedsField::GridElectrical:
            return std::bit_cast<std::uint32_t>(r.grid[f.index].electrical);
        case TedsField::PageChecksum:
            return r.PageChecksum[f.index];
        case TedsField::TemplateEnd:
            return r.TemplateEnd;
        case TedsField::Crc16:
            return r.Crc16;
    }
    return 0;
}

void SetField(TedsRecord& r, const TedsFieldSpec& f, std::uint32_t v) {
    const auto u8 = static_cast<std::uint8_t>(v);
    const auto u16 = static_cast<std::uint16_t>(v);
    const float fl = std::bit_cast<float>(v);
    switch (f.field) {
        case TedsField::MfgID:
            r.MfgID = u16;
            break;
        case TedsField::ModelNr:
            r.ModelNr = u16;
            break;
        case TedsField::VersionLetter:
            // Setting 0x40 undoes the 5-bit mask of FieldBits, so code 1 reads back as 0x41.
            r.VersionLetter = static_cast<std::uint8_t>(v | 0x40);
            break;
        case TedsField::VersionNr:
            r.VersionNr = u8;
            break;
        case TedsField::SerialNr:
            r.SerialNr = static_cast<std::int32_t>(v);
            break;
        case TedsField::Selector:
            r.Selector = u8;
            break;
        case TedsField::TemplateID:
            r.TemplateID = u8;
            break;
        case TedsField::ModelNr_1:
            r.ModelNr_1 = u16;
            break;
        case TedsField::MfgDate:
            r.MfgDate = u16;
            break;
        case TedsField::PhysicalUnit:
            r.PhysicalUnit = u8;
            break;
        case TedsField::PhysicalMin:
            r.PhysicalMin = fl;
            break;
        case TedsField::PhysicalMax:
            r.PhysicalMax = fl;
            break;
        case TedsField::ElectricalUnit:
            r.ElectricalUnit = u8;
            break;
        case TedsField::ElectricalMin:
            r.ElectricalMin = fl;
            break;
        case TedsField::ElectricalMax:
            r.ElectricalMax = fl;
            break;
        case TedsField::CalibDate:
            r.CalibDate = u16;
            break;
        case TedsField::Signature:
            r.Signature = DecodeSignature(v);
            break;
        case TedsField::CalibCount:
            r.CalibCount = u16;
            break;
        case TedsField::SupportCount:
            r.SupportCount = u8;
            break;
        case TedsField::GridPhysical:
            r.grid[f.index].physical = fl;
            break;
        case TedsField::GridElectrical:
            r.grid[f.index].electrical = fl;
            break;
        case TedsField::PageChecksum:
            r.PageChecksum[f.index] = u8;
            break;
        case TedsField::TemplateEnd:
            r.TemplateEnd = u8;
            break;
        case TedsField::Crc16:
            r.Crc16 = u16;
            break;
    }
}

// Walks the bits of a field: byte and bit of each of its `width` bits in order.
template <typename Visit>
void ForEachBit(int position, int width, int skipAfter, Visit&& visit) {
    // The position maps back to byte and bit, e.g. P(2, 6) = 17 gives byte 2, bit 6; field bit i
    // then lands i places higher, carrying from bit 7 to bit 0 of the next byte.
    int byte = position / 8;
    int bit = 7 - position % 8;
    int completeBytes = 0;
    for (int i = 0; i < width; ++i) {
        visit(i, byte, bit);
        if (++bit == 8) {
            bit = 0;
            ++byte;
            // GridElectrical 6 starts at byte 93 with skipAfter 3: it fills 93, 94 and 95, steps
            // over checksum byte 96 and ends in 97.
            if (skipAfter > 0 && ++completeBytes == skipAfter)
                ++byte;
        }
    }
}

}  // namespace

// Negative positions or non-positive widths give 0. Example: P(122) = 983 is byte 122 bit 0, so 16
// bits give image[122] | image[123] << 8.
std::uint32_t ReadTedsBits(const TedsImage& image, int position, int width, int skipAfter) {
    if (position < 0 || width <= 0)
        return 0;
    if (width > 32)
        width = 32;
    std::uint32_t value = 0;
    ForEachBit(position, width, skipAfter, [&](int i, int byte, int bit) {
        if (byte < kTedsImageSize && ((image[byte] >> bit) & 1u))
            value |= 1u << i;
    });
    return value;
}

// Uses the same bit walk as ReadTedsBits, so an in-range field reads back as written.
void WriteTedsBits(TedsImage& image, std::uint32_t value, int position, int width, int skipAfter) {
    if (position < 0 || width <= 0)
        return;
    if (width > 32)
        width = 32;
    ForEachBit(position, width, skipAfter, [&](int i, int byte, int bit) {
        if (byte >= kTedsImageSize)
            return;
        const auto mask = static_cast<std::uint8_t>(1u << bit);
        if ((value >> i) & 1u)
            image[byte] |= mask;
        else
            image[byte] &= static_cast<std::uint8_t>(~mask);
    });
}

std::unique_ptr<TedsRecord> NewTedsRecord() {
    return std::unique_ptr<TedsRecord>(new (std::nothrow) TedsRecord{});
}

// Also loads PageChecksum and Crc16 from the stored bytes, since the layout lists them.
void DecodeTedsImage(TedsRecord& record) {
    for (const TedsFieldSpec& f : kTedsLayout)
        SetField(record, f, ReadTedsBits(record.image, f.position, f.width, f.skipAfter));
}

void EncodeTedsImage(TedsRecord& record) {
    for (const TedsFieldSpec& f : kTedsLayout) {
        // These values are derived from the finished image below, not taken from the record.
        if (f.encoding == TedsEncoding::Checksum || f.encoding == TedsEncoding::Crc)
            continue;
        WriteTedsBits(record.image, FieldBits(record, f), f.position, f.width, f.skipAfter);
    }
    // The CRC excludes the page checksum bytes, so it can be computed before them; it is stored
    // low byte first.
    record.Crc16 = TedsCrc16(record.image);
    record.image[122] = static_cast<std::uint8_t>(record.Crc16 & 0xFF);
    record.image[123] = static_cast<std::uint8_t>(record.Crc16 >> 8);
    // Runs last because page 3's sum includes the CRC bytes just written.
    for (int page = 0; page < kTedsPageCount; ++page) {
        record.PageChecksum[page] = TedsPageChecksum(record.image, page);
        record.image[page * kTedsPageSize] = record.PageChecksum[page];
    }
}

// Sum plus checksum is 0 modulo 256: a sum of 0x1234 gives 0x100 - 0x34 = 0xCC, and a low byte of
// 0 gives 0x100, which the cast turns into 0.
std::uint8_t TedsPageChecksum(const TedsImage& image, int page) {
    if (page < 0 || page >= kTedsPageCount)
        return 0;
    unsigned sum = 0;
    for (int i = 1; i < kTedsPageSize; ++i)
        sum += image[page * kTedsPageSize + i];
    return static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
}

bool TedsPageValid(const TedsImage& image, int page) {
    return TedsPageChecksum(image, page) == image[page * kTedsPageSize];
}

// Covers bytes 0-121 but skips 0, 32, 64 and 96, so neither the page checksums nor the stored CRC
// feed into it.
std::uint16_t TedsCrc16(const TedsImage& image) {
    std::uint16_t reg = 0;
    for (int i = 0; i < 122; ++i) {
        if (i % kTedsPageSize == 0)
            continue;
        reg = CrcStep(reg, image[i]);
    }
    return reg;
}

std::uint16_t TedsCrc16Bytes(const std::uint8_t* data, std::size_t size) {
    std::uint16_t reg = 0;
    for (std::size_t i = 0; i < size; ++i)
        reg = CrcStep(reg, data[i]);
    return reg;
}

const std::array<std::uint16_t, 256>& TedsCrcTable() {
    return kCrcTable;
}

// The stored CRC is read low byte first from bytes 122-123.
bool TedsCrcMatches(const TedsImage& image) {
    return ReadTedsBits(image, teds_detail::P(122), 16, 0) == TedsCrc16(image);
}

// Division truncates toward zero: half a day before 1 January 1998 gives 0, not -1.
std::int64_t TedsDaysFromDate(std::int64_t seconds) {
    return (seconds - kEpochOffset) / kSecondsPerDay;
}

std::int64_t TedsDateFromDays(std::int64_t days) {
    return days * kSecondsPerDay + kEpochOffset;
}

// Day 0 prints as 01.01.1998.
QString TedsDayText(std::uint16_t days) {
    return QDate(1998, 1, 1).addDays(days).toString(QStringLiteral("dd.MM.yyyy"));
}

// QSaveFile replaces the target only on commit, so a failed write leaves any existing file as it
// was.
int SaveTedsImage(const TedsImage& image, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    if (file.write(reinterpret_cast<const char*>(image.data()), kTedsImageSize) != kTedsImageSize) {
        file.cancelWriting();
        return 0;
    }
    return file.commit() ? 1 : 0;
}

// A short file returns 0 before the copy, which leaves the image unchanged.
int LoadTedsImage(TedsImage& image, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.read(kTedsImageSize);
    if (bytes.size() != kTedsImageSize)
        return 0;
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return 1;
}

}  // namespace bp
