// The TEDS chip image (128 bytes, four pages of 32 with a checksum byte each) and its decoded
// record: the bit-field layout, page checksums, image CRC, day-count dates and raw image files.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace bp {

inline constexpr int kTedsImageSize = 128;
inline constexpr int kTedsPageSize = 32;
inline constexpr int kTedsPageCount = 4;
inline constexpr int kTedsGridPoints = 10;

using TedsImage = std::array<std::uint8_t, kTedsImageSize>;

struct TedsGridPoint {
    float electrical = 0.0f;
    float physical = 0.0f;

    bool operator==(const TedsGridPoint&) const = default;
};

// The decoded chip, always kept together with the raw image it came from: fields the layout does
// not cover (bytes 125-127, the top bits of byte 124) travel through an encode unchanged.
struct TedsRecord {
    TedsImage image{};
    std::uint16_t MfgID = 0;
    std::uint16_t ModelNr = 0;
    std::uint8_t VersionLetter = 0;  // character code, 0x41 = "A"
    std::uint8_t VersionNr = 0;
    std::int32_t SerialNr = 0;  // 24 bits on the chip
    std::uint8_t Selector = 0;
    std::uint8_t TemplateID = 0;
    std::uint16_t ModelNr_1 = 0;
    std::uint16_t MfgDate = 0;  // days since 1 January 1998
    std::uint8_t ElectricalUnit = 0;
    float ElectricalMin = 0.0f;
    float ElectricalMax = 0.0f;
    std::uint8_t PhysicalUnit = 0;
    float PhysicalMin = 0.0f;
    float PhysicalMax = 0.0f;
    std::uint16_t CalibDate = 0;   // days since 1 January 1998, 0 = never calibrated
    std::string Signature;         // up to three 7-bit characters
    std::uint16_t CalibCount = 0;  // 11 bits on the chip
    std::uint8_t SupportCount = 0;
    std::array<TedsGridPoint, kTedsGridPoints> grid{};
    std::array<std::uint8_t, kTedsPageCount> PageChecksum{};  // as last read or written
    std::uint16_t Crc16 = 0;
    std::uint8_t TemplateEnd = 0;

    bool operator==(const TedsRecord&) const = default;
};

// How a field's bits are turned into a record value.
enum class TedsEncoding : std::uint8_t {
    Unsigned,
    Letter,     // 5-bit letter code, record holds code | 0x40
    Float,      // IEEE 754 single precision
    Signature,  // three 7-bit characters, first in the lowest bits
    Checksum,   // page checksum byte (never written by the field pass)
    Crc,        // image CRC (never written by the field pass)
};

enum class TedsField : std::uint8_t {
    MfgID,
    ModelNr,
    VersionLetter,
    VersionNr,
    SerialNr,
    Selector,
    TemplateID,
    ModelNr_1,
    MfgDate,
    PhysicalUnit,
    PhysicalMin,
    PhysicalMax,
    ElectricalUnit,
    ElectricalMin,
    ElectricalMax,
    CalibDate,
    Signature,
    CalibCount,
    SupportCount,
    GridPhysical,    // index = pair
    GridElectrical,  // index = pair
    PageChecksum,    // index = page
    TemplateEnd,
    Crc16,
};

struct TedsFieldSpec {
    TedsField field;
    std::uint8_t index;      // grid pair or page, 0 otherwise
    std::uint16_t position;  // P = 8 * byte + 7 - bit
    std::uint8_t width;
    std::uint8_t skipAfter;  // complete bytes after which one byte is stepped over, 0 = none
    TedsEncoding encoding;
};

namespace teds_detail {
constexpr std::uint16_t P(int byte, int bit = 0) {
    return static_cast<std::uint16_t>(8 * byte + 7 - bit);
}
}  // namespace teds_detail

// Every field in decoding (and encoding) order. Grid pairs lie contiguously in the data bytes and
// step only over the page checksum bytes 64 and 96 (pairs 4, 5 and 7), so that every grid value
// survives a write and read-back.
namespace teds_detail {
using E = TedsEncoding;
using F = TedsField;
inline constexpr auto kLayout = std::to_array<TedsFieldSpec>({
    {F::MfgID, 0, P(1), 14, 0, E::Unsigned},
    {F::ModelNr, 0, P(2, 6), 15, 0, E::Unsigned},
    {F::VersionLetter, 0, P(4, 5), 5, 0, E::Letter},
    {F::VersionNr, 0, P(5, 2), 6, 0, E::Unsigned},
    {F::SerialNr, 0, P(6), 24, 0, E::Unsigned},
    {F::Selector, 0, P(9), 2, 0, E::Unsigned},
    {F::TemplateID, 0, P(9, 2), 8, 0, E::Unsigned},
    {F::ModelNr_1, 0, P(10, 2), 14, 0, E::Unsigned},
    {F::MfgDate, 0, P(12), 16, 0, E::Unsigned},
    {F::PhysicalUnit, 0, P(23), 8, 0, E::Unsigned},
    {F::PhysicalMin, 0, P(24), 32, 0, E::Float},
    {F::PhysicalMax, 0, P(28), 32, 0, E::Float},
    {F::ElectricalUnit, 0, P(14), 8, 0, E::Unsigned},
    {F::ElectricalMin, 0, P(15), 32, 0, E::Float},
    {F::ElectricalMax, 0, P(19), 32, 0, E::Float},
    {F::CalibDate, 0, P(33), 16, 0, E::Unsigned},
    {F::Signature, 0, P(35), 21, 0, E::Signature},
    {F::CalibCount, 0, P(37, 5), 11, 0, E::Unsigned},
    {F::SupportCount, 0, P(39), 8, 0, E::Unsigned},
    {F::GridPhysical, 0, P(40), 32, 0, E::Float},
    {F::GridElectrical, 0, P(44), 32, 0, E::Float},
    {F::GridPhysical, 1, P(48), 32, 0, E::Float},
    {F::GridElectrical, 1, P(52), 32, 0, E::Float},
    {F::GridPhysical, 2, P(56), 32, 0, E::Float},
    {F::GridElectrical, 2, P(60), 32, 0, E::Float},
    {F::GridPhysical, 3, P(65), 32, 0, E::Float},
    {F::GridElectrical, 3, P(69), 32, 0, E::Float},
    {F::GridPhysical, 4, P(73), 32, 0, E::Float},
    {F::GridElectrical, 4, P(77), 32, 0, E::Float},
    {F::GridPhysical, 5, P(81), 32, 0, E::Float},
    {F::GridElectrical, 5, P(85), 32, 0, E::Float},
    {F::GridPhysical, 6, P(89), 32, 0, E::Float},
    {F::GridElectrical, 6, P(93), 32, 3, E::Float},
    {F::GridPhysical, 7, P(98), 32, 0, E::Float},
    {F::GridElectrical, 7, P(102), 32, 0, E::Float},
    {F::GridPhysical, 8, P(106), 32, 0, E::Float},
    {F::GridElectrical, 8, P(110), 32, 0, E::Float},
    {F::GridPhysical, 9, P(114), 32, 0, E::Float},
    {F::GridElectrical, 9, P(118), 32, 0, E::Float},
    {F::PageChecksum, 0, P(0), 8, 0, E::Checksum},
    {F::PageChecksum, 1, P(32), 8, 0, E::Checksum},
    {F::PageChecksum, 2, P(64), 8, 0, E::Checksum},
    {F::PageChecksum, 3, P(96), 8, 0, E::Checksum},
    {F::TemplateEnd, 0, P(124), 3, 0, E::Unsigned},
    {F::Crc16, 0, P(122), 16, 0, E::Crc},
});
}  // namespace teds_detail
inline constexpr const auto& kTedsLayout = teds_detail::kLayout;

// Reads `width` (1-32) bits from position P, least significant bit first; positions beyond the
// image read as 0.
std::uint32_t ReadTedsBits(const TedsImage& image, int position, int width, int skipAfter);
// Sets or clears each bit of the field; every other bit keeps its value.
void WriteTedsBits(TedsImage& image, std::uint32_t value, int position, int width, int skipAfter);

// A zeroed record, or nothing when memory is exhausted.
std::unique_ptr<TedsRecord> NewTedsRecord();

// Fills every decoded field from the record's image. Checks nothing.
void DecodeTedsImage(TedsRecord& record);
// Writes every field into the image, then the CRC, then the four page checksums (kept in the
// record as well).
void EncodeTedsImage(TedsRecord& record);

std::uint8_t TedsPageChecksum(const TedsImage& image, int page);
std::uint16_t TedsCrc16(const TedsImage& image);
// The register update of the image CRC over arbitrary bytes (from 0, no final XOR).
std::uint16_t TedsCrc16Bytes(const std::uint8_t* data, std::size_t size);
const std::array<std::uint16_t, 256>& TedsCrcTable();

// True when the stored CRC matches and every page sums to 0 modulo 256.
bool TedsCrcMatches(const TedsImage& image);
bool TedsPageValid(const TedsImage& image, int page);

// Day counts since 1 January 1998 against seconds since 1 January 1970.
std::int64_t TedsDaysFromDate(std::int64_t seconds);
std::int64_t TedsDateFromDays(std::int64_t days);
// "%dd.%mm.%yyyy" of a day count.
QString TedsDayText(std::uint16_t days);

// Raw image files: 1 on success, 0 on failure. Saving replaces the file atomically; loading
// needs at least 128 bytes and reads the first 128.
int SaveTedsImage(const TedsImage& image, const QString& path);
int LoadTedsImage(TedsImage& image, const QString& path);

}  // namespace bp
