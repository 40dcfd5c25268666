// Field access on the adapter's memory image for the configuration, calibration and maintenance
// codecs: little-endian numbers, character fields, dates and ROM codes at the image's offsets.
#pragma once

#include "config/adapter_configuration.h"
#include "link/exchange.h"

#include <QString>
#include <cstdint>

namespace bp::img {

// Offsets of the fields the domain codecs use.
inline constexpr std::uint16_t kAdapterKind = 0x004;
inline constexpr std::uint16_t kCyclesTotal = 0x00C;
inline constexpr std::uint16_t kAdapterProductionDate = 0x010;
inline constexpr std::uint16_t kAdapterSignature = 0x014;
inline constexpr std::uint16_t kAdapterRomCode = 0x380;
inline constexpr std::uint16_t kAdapterId = 0x388;
inline constexpr std::uint16_t kLevelLower = 0x396;
inline constexpr std::uint16_t kLevelUpper = 0x398;
inline constexpr std::uint16_t kElectronicRomCode = 0x39C;
inline constexpr std::uint16_t kElectronicId = 0x3A4;
inline constexpr std::uint16_t kElectronicProductionDate = 0x3B2;
inline constexpr std::uint16_t kButtons = 0x3B6;
inline constexpr std::uint16_t kLeds = 0x3B8;
inline constexpr int kIdLength = 14;
inline constexpr int kSignatureLength = 4;

// One service-counter group.
struct CounterFields {
    std::uint16_t limit;
    std::uint16_t actual;
    std::uint16_t date;
    std::uint16_t signature;
    std::uint16_t count;
};
inline constexpr CounterFields kValves{0x018, 0x01C, 0x020, 0x024, 0x048};
inline constexpr CounterFields kSeals{0x028, 0x02C, 0x030, 0x034, 0x04A};
inline constexpr CounterFields kCalibration{0x038, 0x03C, 0x040, 0x044, 0x04C};

// Sensor blocks, back to back, and the offsets within one.
inline constexpr std::uint16_t kSensorBlocks = 0x050;
inline constexpr std::uint16_t kSensorBlockSize = 0x88;
inline constexpr std::uint16_t kGridPointSize = 0x10;
inline constexpr std::uint16_t kSensorWord = 0x60;
inline constexpr std::uint16_t kRaw = 0x64;
inline constexpr std::uint16_t kErrorMin = 0x68;
inline constexpr std::uint16_t kErrorMax = 0x6A;
inline constexpr std::uint16_t kCalibrated = 0x6C;
inline constexpr std::uint16_t kInputMin = 0x78;
inline constexpr std::uint16_t kInputMax = 0x7C;
inline constexpr std::uint16_t kOutputMin = 0x80;
inline constexpr std::uint16_t kOutputMax = 0x82;
inline constexpr std::uint16_t kCurrent = 0x84;

constexpr std::uint16_t SensorBlock(int sensor) {
    return static_cast<std::uint16_t>(kSensorBlocks + kSensorBlockSize * sensor);
}
constexpr std::uint16_t GridPointAt(int sensor, int point) {
    return static_cast<std::uint16_t>(SensorBlock(sensor) + kGridPointSize * point);
}

inline std::uint16_t U16(const AdapterImage& image, std::size_t offset) {
    return static_cast<std::uint16_t>(image.bytes[offset] | (image.bytes[offset + 1] << 8));
}
inline std::int16_t I16(const AdapterImage& image, std::size_t offset) {
    return static_cast<std::int16_t>(U16(image, offset));
}
inline std::uint32_t U32(const AdapterImage& image, std::size_t offset) {
    return U16(image, offset) | (static_cast<std::uint32_t>(U16(image, offset + 2)) << 16);
}
inline std::int32_t I32(const AdapterImage& image, std::size_t offset) {
    return static_cast<std::int32_t>(U32(image, offset));
}

// 8-bit characters up to the first 0 byte or the field's end.
QString Chars(const AdapterImage& image, std::size_t offset, int length);
// "dd.mm.yyyy" from day, month, year - 2000.
QString Date(const AdapterImage& image, std::size_t offset);
// Bytes 6 down to 1 of an 8-byte ROM code as 12 upper-case hexadecimal digits.
QString RomCode(const AdapterImage& image, std::size_t offset);

}  // namespace bp::img
