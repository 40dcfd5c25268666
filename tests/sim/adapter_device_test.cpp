/*
 * Exercises the simulated adapter SimAdapter through a SimulatedLine that carries text commands
 * and replies. A ManualClock is advanced by hand to move blink phases, button presses and live
 * values. The image is a byte array of little-endian fields: the helpers read words and dwords
 * from it, and Block(k) gives the start of sensor k's 0x88-byte block after a 0x50-byte head. The
 * tests cover the factory image, the ver, ula, mup, sc, sadj, sdf and ssf commands, flash storage
 * across power cycles, DFU mode, and the clock-driven live values.
 */
#include "sim/adapter_device.h"
#include "sim_test_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace bp::sim {
namespace {

using testing::Exchange;
using testing::Reply;

std::uint32_t Le32(const SimAdapter::Image& im, std::size_t off) {
    // The top byte is widened to uint32 before the 24-bit shift, because shifting the int-promoted
    // byte into bit 31 could overflow a signed int.
    return im[off] | (im[off + 1] << 8) | (im[off + 2] << 16) | (std::uint32_t{im[off + 3]} << 24);
}
std::uint16_t Le16(const SimAdapter::Image& im, std::size_t off) {
    return static_cast<std::uint16_t>(im[off] | (im[off + 1] << 8));
}
std::size_t Block(int k) {
    return 0x50 + 0x88 * static_cast<std::size_t>(k);
}

class AdapterTest : public ::testing::Test {
protected:
    // The line is opened before each test. Tests that power-cycle the adapter must reopen it
    // themselves.
    void SetUp() override { ASSERT_TRUE(line.open(testing::Settings())); }
    std::string Command(const std::string& cmd, bool checked) {
        return Reply(cmd, Exchange(line, cmd), checked);
    }
    // Declared before adapter and line, which take the clock at construction, so it exists first.
    ManualClock clock;
    SimAdapter adapter{clock};
    SimulatedLine line{adapter, &clock};
};

TEST(SimAdapterFactory, ImageIsABelievableStation) {
    const SimAdapter::Image im = SimAdapter::FactoryImage();
    // Six sensors of three kinds, grids on three of them, one drives the quill.
    const std::uint16_t words[6] = {0x11C, 0x012, 0x35B, 0x08A, 0x052, 0x11E};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(Le16(im, Block(k) + 0x60), words[k]) << "sensor " << k + 1;
    }
    // Grid points rise in scale value and their floats give slope and offset of the segment.
    for (int j = 0; j + 1 < 4; ++j) {
        const auto s1 = static_cast<std::int32_t>(Le32(im, Block(0) + 0x10 * j + 4));
        const auto s2 = static_cast<std::int32_t>(Le32(im, Block(0) + 0x10 * (j + 1) + 4));
        EXPECT_LT(s1, s2);
        float slope = 0;
        std::uint32_t bits = Le32(im, Block(0) + 0x10 * j + 8);
        // memcpy reads the stored bits as a float without breaking aliasing rules.
        std::memcpy(&slope, &bits, sizeof slope);
        const auto r1 = static_cast<std::int32_t>(Le32(im, Block(0) + 0x10 * j));
        const auto r2 = static_cast<std::int32_t>(Le32(im, Block(0) + 0x10 * (j + 1)));
        EXPECT_FLOAT_EQ(slope, static_cast<float>(r2 - r1) / static_cast<float>(s2 - s1));
    }
    // ROM codes carry a valid CRC-8 in their last byte.
    for (const std::size_t rom : {0x380u, 0x39Cu}) {
        // A reflected CRC-8 with polynomial 0x8C, taken bit by bit from the low end. Running it
        // over all 8 bytes, including the stored CRC in the last byte, ends at 0 when that CRC
        // matches.
        std::uint8_t crc = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            std::uint8_t b = im[rom + i];
            for (int bit = 0; bit < 8; ++bit) {
                const bool mix = ((crc ^ b) & 1) != 0;
                crc = static_cast<std::uint8_t>((crc >> 1) ^ (mix ? 0x8C : 0));
                b = static_cast<std::uint8_t>(b >> 1);
            }
        }
        EXPECT_EQ(crc, 0) << "ROM at " << rom;
    }
    EXPECT_EQ(Le32(im, 0), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&im[0x388])), "ADP-6S-0417");
    EXPECT_EQ(im[0x3B2], 21);
    EXPECT_EQ(im[0x3B3], 1);
    EXPECT_EQ(im[0x3B4], 22);
}

TEST_F(AdapterTest, VerAnswersWithChecksumAndIdChipState) {
    // The reply starts with "V" while the id chip is recognised and with "#" once it is not. The
    // rest of the version text is unchanged.
    EXPECT_EQ(Command("ver", true), "V3.07.12 2024-05-14");
    adapter.setIdChipRecognised(false);
    EXPECT_EQ(Command("ver", true), "#3.07.12 2024-05-14");
}

TEST_F(AdapterTest, UlaSendsLengthImageAndCrc) {
    adapter.setMotion(false);
    const std::string wire = Exchange(line, "ula 17");
    // The wire holds the echoed "ula 17" (6 bytes), a 2-byte length, the 960-byte image and a
    // 2-byte CRC.
    ASSERT_EQ(wire.size(), 6u + 2 + 960 + 2);
    EXPECT_EQ(wire.substr(0, 6), "ula 17");
    // The length is sent high byte first: 0x03, 0xC0 is 0x03C0 = 960.
    EXPECT_EQ(static_cast<unsigned char>(wire[6]), 0x03);
    EXPECT_EQ(static_cast<unsigned char>(wire[7]), 0xC0);
    // The CRC follows the data low byte first. Running CRC-16 over the length, the image and the
    // CRC therefore gives 0.
    EXPECT_EQ(Crc16(wire.data() + 6, wire.size() - 6), 0);  // CRC low byte first
    EXPECT_EQ(std::memcmp(wire.data() + 8, adapter.image().data(), 960), 0);
    EXPECT_EQ(adapter.imageReads(), 1u);
}

TEST_F(AdapterTest, MupWritesWordAndPulseCountsCycles) {
    // 0x0C holds the cycle total and 0x2C a second counter. Both must rise once per rising edge of
    // the pulse bit.
    const std::uint32_t total = adapter.dword(0x0C);
    const std::uint32_t seals = adapter.dword(0x2C);
    EXPECT_EQ(Exchange(line, "mup 0x3a4 0x4241"), "mup 0x3a4 0x4241\r");  // echo, empty answer
    EXPECT_EQ(adapter.word(0x3A4), 0x4241);
    // Only a rising edge of bit 4 counts.
    for (const char* v : {"0x10", "0x10", "0x0", "0x30", "0x0"}) {
        Exchange(line, std::string("mup 0x3ba ") + v);
    }
    EXPECT_EQ(adapter.dword(0x0C), total + 2);
    EXPECT_EQ(adapter.dword(0x2C), seals + 2);
    adapter.powerCycle();  // the adapter keeps its counters itself
    EXPECT_EQ(adapter.dword(0x0C), total + 2);
    // The power cycle kills the line, so it must be reopened before more commands.
    ASSERT_TRUE(line.open(testing::Settings()));
    // Out of range or malformed writes change nothing.
    const SimAdapter::Image before = adapter.image();
    // The cases are an address past the end, a value over 16 bits, a missing value and an address
    // that is not a number. Each is only echoed, and the first 0x50 bytes stay as they were.
    for (const char* bad : {"mup 0x3bf 0x1", "mup 0x10 0x10000", "mup 0x10", "mup zz 0x1"}) {
        EXPECT_EQ(Exchange(line, bad), std::string(bad) + "\r");
    }
    EXPECT_EQ(std::memcmp(before.data(), adapter.image().data(), 0x50), 0);
}

TEST_F(AdapterTest, ForcedOutputsAndUnforcedOwnOutputs) {
    // pressButton(2, 300) holds bit 1 of the control word for 300 ms. While it lasts, the low four
    // bits of the LED word are all set.
    adapter.pressButton(2, 300);
    EXPECT_EQ(adapter.word(0x3BA) & 0xF, 0x2);
    EXPECT_EQ(adapter.word(0x3BC) & 0xF, 0xF);  // ready LED on, button LED on
    clock.advance(300);
    EXPECT_EQ(adapter.word(0x3BA) & 0xF, 0);
    Exchange(line, "mup 0x0 0x0");
    Exchange(line, "mup 0x2 0x0");
    Exchange(line, "mup 0x3bc 0x1c6");  // LED1 flash 1 Hz, LED2 flash 2 Hz, LED3 off, LED4 on
    EXPECT_EQ(adapter.word(0x3BC), 0x1C6);
    EXPECT_TRUE(adapter.ledLit(4));
    EXPECT_FALSE(adapter.ledLit(3));
    // The advance first reaches the next whole second, then adds 600 ms. At that point the 1 Hz
    // LED is dark and the 2 Hz LED lit. 250 ms later, at 850 ms, the 2 Hz LED is dark again.
    clock.advance(1000 - clock.nowMs() % 1000 + 600);  // 600 ms into a second
    EXPECT_FALSE(adapter.ledLit(1));
    EXPECT_TRUE(adapter.ledLit(2));
    clock.advance(250);  // 850 ms: the 2 Hz phase is off again
    EXPECT_FALSE(adapter.ledLit(2));
}

TEST_F(AdapterTest, ScTakesOverTheSensorConfiguration) {
    // The reply is "1" on success. 0xFF9C is stored as the int16 -100, 0x1388 as 5000, 0x64 as 100
    // and 0x13EC as 5100, at the offsets read below.
    EXPECT_EQ(Command("sc 0x1 0x11C -100 2500 0xFF9C 0x1388 0x64 0x13EC", false), "1");
    const SimAdapter::Image& im = adapter.image();
    EXPECT_EQ(Le16(im, Block(1) + 0x60), 0x11C);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(im, Block(1) + 0x78)), -100);
    EXPECT_EQ(static_cast<std::int32_t>(Le32(im, Block(1) + 0x7C)), 2500);
    EXPECT_EQ(static_cast<std::int16_t>(Le16(im, Block(1) + 0x80)), -100);
    EXPECT_EQ(Le16(im, Block(1) + 0x82), 5000);
    EXPECT_EQ(Le16(im, Block(1) + 0x68), 100);
    EXPECT_EQ(Le16(im, Block(1) + 0x6A), 5100);
    for (const char* bad :
         {"sc 0x6 0x12 0 1 0x0 0x1 0x0 0x1", "sc 0x0 0x12 0 1 0x0 0x1 0x0",
          "sc 0x0 0x12 x 1 0x0 0x1 0x0 0x1", "sc 0x0 0x12 0 1 0x0 0x10000 0x0 0x1"}) {
        EXPECT_EQ(Command(bad, false), "0") << bad;
    }
}

TEST_F(AdapterTest, SadjSetsScaleValueFromLiveSignal) {
    // Pinning sensor 2's signal at 48123 makes sadj store exactly that as the scale value of grid
    // point 1. Point 1 sits at +0x10 (real) and +0x14 (scale).
    adapter.pinSignal(2, 48123);
    EXPECT_EQ(Command("sadj 2 1 1300", false), "1");
    EXPECT_EQ(static_cast<std::int32_t>(adapter.dword(Block(2) + 0x10)), 1300);
    EXPECT_EQ(static_cast<std::int32_t>(adapter.dword(Block(2) + 0x14)), 48123);
    // A signal on a grid point reads back as that point's real value.
    EXPECT_EQ(static_cast<std::int32_t>(adapter.dword(Block(2) + 0x6C)), 1300);
    EXPECT_EQ(Command("sadj 2 0 -20", false), "1");
    EXPECT_EQ(static_cast<std::int32_t>(adapter.dword(Block(2))), -20);
    for (const char* bad :
         {"sadj 3 0 100", "sadj 6 0 1", "sadj 0 6 1", "sadj 0 0", "sadj 0 0 1.5"}) {
        EXPECT_EQ(Command(bad, false), "0") << bad;  // sensor 4 is a temperature input
    }
}

// Only explicit stores reach flash. sdf saves the head words and ssf 0 saves sensor 0's block.
// Sensor 1's change and the later write to 0x398 are lost at the power cycle, and the listener
// sees exactly two saves.
TEST_F(AdapterTest, FlashCopySurvivesPowerCycle) {
    int saves = 0;
    adapter.setFlashListener([&](const SimAdapter::Image&) { ++saves; });
    Exchange(line, "mup 0x396 0x7d0");  // stored by sdf below
    Exchange(line, "mup 0x398 0x1234");
    Command("sc 0x0 0x1A 0 5000 0x0 0x2710 0x0 0x2800", false);  // stored by ssf 0
    Command("sc 0x1 0x1A 0 5000 0x0 0x2710 0x0 0x2800", false);  // never stored
    EXPECT_EQ(Command("sdf", false), "1");
    EXPECT_EQ(Command("ssf 0", false), "1");
    EXPECT_EQ(Command("ssf 6", false), "0");
    Exchange(line, "mup 0x398 0x1");  // after the store: lost
    adapter.powerCycle();
    EXPECT_TRUE(line.dead());
    ASSERT_TRUE(line.open(testing::Settings()));
    EXPECT_EQ(adapter.word(0x398), 0x1234);
    EXPECT_EQ(adapter.word(Block(0) + 0x60), 0x1A);
    // Sensor 1 was never stored, so it comes back with its factory word 0x012.
    EXPECT_EQ(adapter.word(Block(1) + 0x60), 0x012);
    EXPECT_EQ(adapter.dword(0), 0xFFFFFFFFu);
    EXPECT_EQ(saves, 2);
    SimAdapter other(clock);
    // flash() carries the stored state to another adapter, which then reads the same value at
    // 0x398.
    other.loadFlash(adapter.flash());
    EXPECT_EQ(other.word(0x398), 0x1234);
}

TEST_F(AdapterTest, DfuModeTakesThePortAway) {
    std::vector<bool> events;
    adapter.setDfuListener([&](bool on) { events.push_back(on); });
    // In DFU mode the line is dead: writes return -1 and open() fails until leaveDfuMode(). The
    // listener sees true, then false.
    adapter.enterDfuMode();
    EXPECT_TRUE(line.dead());
    EXPECT_EQ(line.write("ver\r", 4), -1);
    EXPECT_FALSE(line.open(testing::Settings()));
    adapter.leaveDfuMode();
    ASSERT_TRUE(line.open(testing::Settings()));
    EXPECT_EQ(Command("ver", true), "V3.07.12 2024-05-14");
    EXPECT_EQ(events, (std::vector<bool>{true, false}));
}

TEST_F(AdapterTest, LiveValuesMoveAndFollowTheGrid) {
    const std::int32_t raw0 = static_cast<std::int32_t>(adapter.dword(Block(0) + 0x64));
    clock.advance(1500);
    const std::int32_t raw1 = static_cast<std::int32_t>(adapter.dword(Block(0) + 0x64));
    EXPECT_NE(raw0, raw1);
    // Midway between two grid points the value is midway between their real values.
    const auto r1 = static_cast<std::int32_t>(adapter.dword(Block(0) + 0x10));
    const auto s1 = static_cast<std::int32_t>(adapter.dword(Block(0) + 0x14));
    const auto r2 = static_cast<std::int32_t>(adapter.dword(Block(0) + 0x20));
    const auto s2 = static_cast<std::int32_t>(adapter.dword(Block(0) + 0x24));
    // A signal pinned midway between grid points 1 and 2 must give the midway real value within 1.
    adapter.pinSignal(0, (s1 + s2) / 2);
    EXPECT_NEAR(static_cast<std::int32_t>(adapter.dword(Block(0) + 0x6C)), (r1 + r2) / 2, 1);
    // The word at +0x84 follows 4000 + 16000 × real / 10000, so a real value of 5000 gives 12000,
    // within 2.
    EXPECT_NEAR(adapter.word(Block(0) + 0x84), 4000 + 16000 * ((r1 + r2) / 2) / 10000, 2);
    // PT100 at 100 ohm is 0 degC; out-of-limit signals flag 3.6 mA.
    adapter.pinSignal(3, 10000);
    EXPECT_EQ(static_cast<std::int32_t>(adapter.dword(Block(3) + 0x6C)), 0);
    adapter.pinSignal(1, 100);  // 10 mV, below ErrorMin 300 mV
    // A signal below the error limit makes +0x84 read 3600 whatever the real value is.
    EXPECT_EQ(adapter.word(Block(1) + 0x84), 3600);
}

TEST_F(AdapterTest, ActivityPressesButtonAndCountsCycles) {
    const std::uint32_t total = adapter.dword(0x0C);
    // With activity every 2000 ms, 4100 ms bring two cycles and leave button bit 0 held. It is
    // released within the next 400 ms.
    adapter.setActivity(2000);
    clock.advance(4100);
    EXPECT_EQ(adapter.dword(0x0C), total + 2);
    EXPECT_EQ(adapter.word(0x3BA) & 1, 1);
    clock.advance(400);
    EXPECT_EQ(adapter.word(0x3BA) & 1, 0);
}

TEST_F(AdapterTest, BlankAndUnknownCommands) {
    // A lone space is only echoed, with no answer line. An unknown command is answered "?".
    EXPECT_EQ(Exchange(line, " "), " ");  // echo, no answer
    EXPECT_EQ(Command("teds_con_check", false), "?");
}

}  // namespace
}  // namespace bp::sim
