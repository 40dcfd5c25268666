/*
 * Simulates the TEDS box's command protocol: execute() splits each command line into
 * blank-separated words and answers from the chip memory, a separate row buffer and the live
 * readings. "teds_rom_rd" copies the whole chip into the buffer, the row commands move eight bytes
 * at a time between buffer and PC, and "teds_rom_wr" copies the buffer back, so rows the PC writes
 * reach the chip only after that command. Each insertion bumps a swap counter that serves as the
 * chip tag. RowFaults makes chosen rows answer short, long or not at all, or holds one buffer byte
 * fixed.
 */
#include "sim/teds_box_device.h"

#include "sim/teds_factory.h"

#include <cmath>
#include <cstdio>

namespace bp::sim {

namespace {

std::string Hex2(unsigned value) {
    char s[8];
    std::snprintf(s, sizeof s, "%02X", value & 0xFFu);
    return s;
}

std::string HexU(std::uint32_t value) {
    char s[16];
    std::snprintf(s, sizeof s, "%X", static_cast<unsigned>(value));
    return s;
}

// Only the second byte varies, taking the low eight bits of 0x30 + swaps.
SimTedsBox::RomId MadeUpRom(std::int16_t swaps) {
    // Family 0x14, a serial number that differs per chip, a fixed CRC byte.
    return {0x14, static_cast<std::uint8_t>(0x30 + swaps), 0xC2, 0x7E, 0x19, 0x00, 0x00, 0x5A};
}

// The row a "0x.." argument names: a start address 0, 8, ... 120.
std::optional<std::size_t> RowAddress(const std::string& token) {
    // Example: "0x10" gives 16, which is row 2. Values that are not a multiple of 8, are negative,
    // or are 128 and above are refused.
    const auto v = ParseNumber(token, true);
    if (!v || *v < 0 || *v >= static_cast<std::int64_t>(SimTedsBox::kChipSize) || *v % 8 != 0) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(*v);
}

}  // namespace

SimTedsBox::SimTedsBox(Clock& clock, std::uint32_t seed)
    : Device(clock, seed),
      chip_(MakeSimTedsChip(static_cast<std::int32_t>(20400 + seed % 1000))),
      nextSerial_(static_cast<std::int32_t>(20401 + seed % 1000)),
      romId_(MadeUpRom(1)) {}

std::int32_t SimTedsBox::insertNewSensor() {
    const std::int32_t serial = nextSerial_++;
    insertChip(MakeSimTedsChip(serial));
    return serial;
}

void SimTedsBox::insertChip(const ChipMemory& memory) {
    // The made-up identification uses the swap count that the overload is about to set, so the ROM
    // bytes match the new tag.
    insertChip(memory, MadeUpRom(static_cast<std::int16_t>((swaps_ + 1) & 0x7FFF)));
}

void SimTedsBox::insertChip(const ChipMemory& memory, const RomId& romId) {
    chip_ = memory;
    romId_ = romId;
    chipPresent_ = true;
    chipReadable_ = true;
    // The mask keeps the count non-negative, so the tag can never equal the -1 that means no
    // readable chip. At 32767 the count goes to 0.
    swaps_ = static_cast<std::int16_t>((swaps_ + 1) & 0x7FFF);
}

void SimTedsBox::removeChip() {
    chipPresent_ = false;
    // The chip contents and swap count stay as they were, and chipTag() reports -1 until the next
    // insertion.
    romId_ = {};
}

std::int16_t SimTedsBox::chipTag() const {
    return chipPresent_ && chipReadable_ ? swaps_ : std::int16_t{-1};
}

void SimTedsBox::setReading(std::int32_t millivolts, std::int32_t microamps) {
    millivolts_ = millivolts;
    microamps_ = microamps;
}

void SimTedsBox::execute(const std::string& command) {
    const std::vector<std::string> a = SplitBlanks(command);
    if (a.empty()) {
        return;
    }
    const std::string& verb = a[0];
    if (verb == "teds_con_check") {
        sendReply(chipPresent_ ? "Kestrel-Probe-Unit2" : "Kestrel-Probe-Unit1", true);
    } else if (verb == "teds_ver") {
        sendReply(firmware_, true);
    } else if (verb == "sensor_to_pc") {
        // Fields: 1 state, 2 chip tag, 3 channel, 4 mV, 5 uA, 6-13 ROM identification.
        std::int32_t mv = chipPresent_ ? millivolts_ : 0;
        if (motion_ && chipPresent_) {
            mv += static_cast<std::int32_t>(
                std::lround(40.0 * std::sin(static_cast<double>(nowMs() % 20000) / 20000 * 6.283)));
        }
        std::string r = chipPresent_ ? "1" : "0";
        // The tag goes through uint16, so -1 is sent as FFFF.
        r += ' ' + HexU(static_cast<std::uint16_t>(chipTag()));
        r += " 0";
        // Negative readings are sent as 0.
        r += ' ' + HexU(static_cast<std::uint32_t>(std::max(mv, 0)));
        r += ' ' + HexU(static_cast<std::uint32_t>(std::max(chipPresent_ ? microamps_ : 0, 0)));
        for (const std::uint8_t b : romId_) {
            r += ' ' + Hex2(b);
        }
        sendReply(r, true);
    } else if (verb == "teds_rom_rd") {
        const bool ok = chipPresent_ && chipReadable_;
        if (ok) {
            buffer_ = chip_;
        }
        sendReply(ok ? " 01" : " 00", true);
    } else if (verb == "teds_row_to_pc") {
        const auto row = a.size() == 2 ? RowAddress(a[1]) : std::nullopt;
        if (!row) {
            sendReply(" 00", true);
            return;
        }
        // Example: address 0x18 is row index 3, which is compared with the fault rows.
        const int index = static_cast<int>(*row / 8);
        if (index == rowFaults_.silentRow) {
            return;
        }
        std::size_t count = 8;
        if (index == rowFaults_.shortRow) {
            count = 7;
        } else if (index == rowFaults_.longRow) {
            count = 9;
        }
        std::string r;
        for (std::size_t i = 0; i < count; ++i) {
            // The modulo keeps a long answer within the chip: the ninth byte of row 120 is taken
            // from address 0.
            r += ' ' + Hex2(buffer_[(*row + i) % kChipSize]);
        }
        sendReply(r, true);
    } else if (verb == "teds_row_to_adapter") {
        const auto row = a.size() == 10 ? RowAddress(a[1]) : std::nullopt;
        std::array<std::uint8_t, 8> bytes{};
        bool ok = row.has_value();
        // Parsing stops at the first word that is not a byte. Nothing is written unless all eight
        // bytes are valid.
        for (std::size_t i = 0; ok && i < 8; ++i) {
            const auto v = ParseNumber(a[2 + i], true);
            ok = v && *v >= 0 && *v <= 0xFF;
            bytes[i] = ok ? static_cast<std::uint8_t>(*v) : 0;
        }
        if (ok) {
            for (std::size_t i = 0; i < 8; ++i) {
                // stuckByte is a buffer address from 0 to 127, not a row index.
                if (static_cast<int>(*row + i) != rowFaults_.stuckByte) {
                    buffer_[*row + i] = bytes[i];
                }
            }
        }
        sendReply(ok ? " 01" : " 00", false);
    } else if (verb == "teds_rom_wr") {
        const bool ok = chipPresent_ && chipReadable_ && !rowFaults_.romWriteFails;
        if (ok) {
            chip_ = buffer_;
            ++chipWrites_;
        }
        sendReply(ok ? " 01" : " 00", true);
    } else {
        sendReply("?", false);
    }
}

}  // namespace bp::sim
