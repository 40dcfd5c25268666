// The CRC-16 of the serial protocol (the Modbus CRC: reflected polynomial 0xA001, start 0xFFFF,
// no final XOR), shared by the exchanges and the simulated devices.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bp {

inline constexpr std::uint16_t kCrc16Start = 0xFFFF;

std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t byte);

// CRC over a whole buffer, starting from `crc`.
std::uint16_t Crc16(const void* data, std::size_t size, std::uint16_t crc = kCrc16Start);

}  // namespace bp
