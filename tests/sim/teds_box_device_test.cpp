/*
 * Drives the simulated TEDS box over a SimulatedLine with a manual clock, so every exchange runs
 * in virtual time. Command sends one text command and strips the echo and the carriage return; for
 * checked replies it also strips and verifies the CRC16. The tests cover identification, the
 * sensor report, the row buffer and the chip write path, and refusals when the chip is missing or
 * unreadable.
 */
#include "sim/teds_box_device.h"
#include "sim_test_util.h"

#include <gtest/gtest.h>

namespace bp::sim {
namespace {

using testing::Exchange;
using testing::Reply;

class TedsBoxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(line.open(testing::Settings())); }
    // checked is true for replies that end in a four-digit hex CRC; the teds_row_to_adapter
    // replies are compared unchecked.
    std::string Command(const std::string& cmd, bool checked) {
        return Reply(cmd, Exchange(line, cmd), checked);
    }
    std::vector<std::string> SensorFields() { return SplitBlanks(Command("sensor_to_pc", true)); }
    ManualClock clock;
    // Member order matters: box uses clock, line uses box and clock, and members are built in
    // declaration order.
    SimTedsBox box{clock};
    SimulatedLine line{box, &clock};
};

TEST_F(TedsBoxTest, IdentifiesWithChipDigit) {
    EXPECT_EQ(Command("teds_con_check", true), "Kestrel-Probe-Unit2");
    box.removeChip();
    EXPECT_EQ(Command("teds_con_check", true), "Kestrel-Probe-Unit1");
    EXPECT_EQ(Command("teds_ver", true), "TEDS-IF 2.03 2023-11-08");
}

TEST_F(TedsBoxTest, SensorToPcReportsTagReadingsAndRom) {
    box.setMotion(false);
    box.setReading(2500, 12000);
    SimTedsBox::ChipMemory mem{};
    box.insertChip(mem, {0x14, 0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6, 0x07});
    std::vector<std::string> f = SensorFields();
    ASSERT_EQ(f.size(), 13u);
    const std::string tag = f[1];
    // 2500 and 12000 appear in hex as 9C4 and 2EE0.
    EXPECT_EQ(f[3], "9C4");
    EXPECT_EQ(f[4], "2EE0");
    // Fields 5 and 6 hold the first two ROM bytes and field 12 the last one: 14, A1 and 07.
    EXPECT_EQ(f[5] + f[6] + f[12], "14A107");
    box.insertChip(mem);  // a swap changes the tag
    EXPECT_NE(SensorFields()[1], tag);
    box.setChipReadable(false);
    EXPECT_EQ(SensorFields()[1], "FFFF");  // negative: no valid chip
    box.removeChip();
    EXPECT_EQ(SensorFields()[1], "FFFF");
}

TEST_F(TedsBoxTest, RowsRoundTripThroughBufferAndChip) {
    SimTedsBox::ChipMemory mem{};
    for (std::size_t i = 0; i < mem.size(); ++i) {
        // Byte i holds i*7+3 cut to 8 bits. Row 0x08 therefore starts at 8*7+3 = 59 = 0x3B, and
        // row 0x78 at 843 mod 256 = 75 = 0x4B.
        mem[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    box.insertChip(mem);
    EXPECT_EQ(Command("teds_rom_rd", true), " 01");
    EXPECT_EQ(Command("teds_row_to_pc 0x08", true), " 3B 42 49 50 57 5E 65 6C");
    EXPECT_EQ(Command("teds_row_to_pc 0x78", true), " 4B 52 59 60 67 6E 75 7C");
    EXPECT_EQ(Command("teds_row_to_adapter 0x10 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0xff", false),
              " 01");
    EXPECT_EQ(box.chipMemory()[16], mem[16]);  // only the buffer so far
    EXPECT_EQ(Command("teds_rom_wr", true), " 01");
    EXPECT_EQ(box.chipMemory()[16], 1);
    EXPECT_EQ(box.chipMemory()[23], 0xFF);
    EXPECT_EQ(box.chipWrites(), 1u);
    // A valid row reply is eight " XX" groups, 24 characters. A row not on an 8-byte boundary, a
    // row past 0x78, or a missing row number must each give something else.
    for (const char* bad : {"teds_row_to_pc 0x03", "teds_row_to_pc 0x80", "teds_row_to_pc"}) {
        EXPECT_NE(Reply(bad, Exchange(line, bad), true).size(), 24u) << bad;
    }
    // Fewer than eight data bytes are refused with " 00".
    EXPECT_EQ(Command("teds_row_to_adapter 0x10 0x01 0x02", false), " 00");
}

TEST_F(TedsBoxTest, UnreadableOrMissingChipRefusesRomCommands) {
    box.setChipReadable(false);
    EXPECT_EQ(Command("teds_con_check", true), "Kestrel-Probe-Unit2");
    EXPECT_EQ(Command("teds_rom_rd", true), " 00");
    EXPECT_EQ(Command("teds_rom_wr", true), " 00");
    box.removeChip();
    EXPECT_EQ(Command("teds_rom_rd", true), " 00");
    EXPECT_EQ(box.chipWrites(), 0u);
}

}  // namespace
}  // namespace bp::sim
