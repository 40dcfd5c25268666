/*
 * Computes the protocol CRC-16 bit by bit, with Crc16 folding Crc16Update over a buffer from a
 * given start value.
 */
#include "link/crc16.h"

namespace bp {

std::uint16_t Crc16Update(std::uint16_t crc, std::uint8_t byte) {
    crc ^= byte;
    for (int i = 0; i < 8; ++i) {
        const bool lsb = (crc & 1u) != 0;
        crc >>= 1;
        // In the reflected form, a 1 shifted out at the bottom triggers the XOR with the
        // polynomial.
        if (lsb)
            crc ^= 0xA001;
    }
    return crc;
}

std::uint16_t Crc16(const void* data, std::size_t size, std::uint16_t crc) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i)
        crc = Crc16Update(crc, p[i]);
    return crc;
}

}  // namespace bp
