/*
 * Checks Crc16 against the Modbus check value 0x4B37 of "123456789", and that a frame followed by
 * its CRC, low byte first, checks to zero.
 */
#include "link/crc16.h"

#include <gtest/gtest.h>

#include <cstring>

namespace bp {
namespace {

TEST(Crc16, ModbusCheckValue) {
    const char* s = "123456789";
    EXPECT_EQ(Crc16(s, std::strlen(s)), 0x4B37);
}

TEST(Crc16, AppendingTheChecksumLowByteFirstGivesZero) {
    unsigned char frame[6] = {0x03, 0xC0, 0x11, 0x22, 0, 0};
    const std::uint16_t crc = Crc16(frame, 4);
    frame[4] = static_cast<unsigned char>(crc & 0xFF);
    frame[5] = static_cast<unsigned char>(crc >> 8);
    EXPECT_EQ(Crc16(frame, sizeof frame), 0);
}

}  // namespace
}  // namespace bp
