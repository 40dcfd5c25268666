// The simulated TEDS interface box: identifies itself, reports live readings and the chip's tag
// and ROM identification, and moves a sensor chip's 128 bytes through its own buffer in rows.
#pragma once

#include "sim/device.h"

#include <array>
#include <cstdint>
#include <string>

namespace bp::sim {

class SimTedsBox final : public Device {
public:
    static constexpr std::size_t kChipSize = 128;
    using ChipMemory = std::array<std::uint8_t, kChipSize>;
    using RomId = std::array<std::uint8_t, 8>;

    // Starts with a believable sensor chip connected (sim/teds_factory.h); see insertChip.
    explicit SimTedsBox(Clock& clock, std::uint32_t seed = 1);

    // ---- the chip ----
    // Connects a chip (a swap when one was there): the tag of "sensor_to_pc" changes, so the PC
    // reads the new chip. Without a ROM identification one is made up from the swap count.
    void insertChip(const ChipMemory& memory);
    void insertChip(const ChipMemory& memory, const RomId& romId);
    void removeChip();
    // Swaps in another believable sensor (the next serial number); returns that serial.
    std::int32_t insertNewSensor();
    bool chipPresent() const { return chipPresent_; }
    // A connected chip that does not answer: "teds_rom_rd" and "teds_rom_wr" fail, the tag is
    // negative.
    void setChipReadable(bool readable) { chipReadable_ = readable; }
    bool chipReadable() const { return chipReadable_; }
    const ChipMemory& chipMemory() const { return chip_; }
    // Changes the chip's contents in place (no swap, the tag stays).
    void setChipMemory(const ChipMemory& memory) { chip_ = memory; }
    const RomId& romId() const { return romId_; }
    // The tag "sensor_to_pc" reports: the swap count, or -1 without a readable chip.
    std::int16_t chipTag() const;

    // The box's row buffer, as the row commands see it.
    const ChipMemory& buffer() const { return buffer_; }
    std::uint64_t chipWrites() const { return chipWrites_; }

    // ---- live readings ("sensor_to_pc" fields 4 and 5) ----
    // The sensor's output in mV and its supply current in uA. With motion on (default) the
    // voltage moves slowly around the set value.
    void setReading(std::int32_t millivolts, std::int32_t microamps);
    void setMotion(bool on) { motion_ = on; }

    // Faults of the row and programming commands (rows 0-15; -1 = none).
    struct RowFaults {
        int shortRow = -1;           // "teds_row_to_pc" of this row answers 7 bytes
        int longRow = -1;            // ... answers 9 bytes
        int silentRow = -1;          // ... does not answer
        int stuckByte = -1;          // this buffer byte ignores "teds_row_to_adapter"
        bool romWriteFails = false;  // "teds_rom_wr" answers " 00" and leaves the chip alone
    };
    void setRowFaults(const RowFaults& faults) { rowFaults_ = faults; }

    void setFirmwareText(std::string text) { firmware_ = std::move(text); }
    const std::string& firmwareText() const { return firmware_; }

protected:
    void execute(const std::string& command) override;

private:
    ChipMemory chip_{};
    RowFaults rowFaults_;
    std::int32_t nextSerial_ = 0;
    ChipMemory buffer_{};
    RomId romId_{};
    bool chipPresent_ = true;
    bool chipReadable_ = true;
    std::int16_t swaps_ = 1;
    std::int32_t millivolts_ = 2500;
    std::int32_t microamps_ = 4200;
    bool motion_ = true;
    std::uint64_t chipWrites_ = 0;
    std::string firmware_ = "TEDS-IF 2.03 2023-11-08";
};

}  // namespace bp::sim
