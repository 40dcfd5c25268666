// The link against the simulated adapter with every line fault on: thousands of exchanges, no
// corrupted image ever accepted, and supervision back within two ticks once the line is clean.
#include "link/exchange.h"
#include "link/image_map.h"
#include "link/supervision.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace bp {
namespace {

class SoakTest : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override {
        adapter.setMotion(false);  // a still image, so an accepted copy can be compared exactly
        port.lineFactory = [this] { return std::make_unique<sim::SimulatedLine>(adapter, &clock); };
        port.clock = &clock;
        port.Nr = 3;
        ApplyPortDefaults(port);
    }
    static sim::Faults AllFaults() {
        sim::Faults f;
        f.dropRate = 0.0005;
        f.corruptRate = 0.0005;
        f.noiseRate = 0.0005;
        f.delayRate = 0.0002;
        f.delayMs = 300;
        f.stallRate = 0.03;
        f.stallMs = 900;
        f.badChecksumRate = 0.05;
        f.silenceRate = 0.03;
        return f;
    }
    ManualClock clock;
    sim::SimAdapter adapter{clock, GetParam()};
    AdapterPort port;
    AdapterStatus status;
    DfuProbe dfu = [this] { return adapter.dfuMode(); };
};

TEST_P(SoakTest, NoBadImageAndQuickRecovery) {
    std::mt19937 rng(GetParam());
    adapter.setFaults(AllFaults());
    const QString firmware = QString::fromStdString("V" + adapter.firmwareText());
    std::map<int, int> results;
    for (int round = 0; round < 6; ++round) {
        for (int i = 0; i < 250; ++i) {
            if (rng() % 97 == 0)
                adapter.unplug();
            if (rng() % 89 == 0)
                adapter.replug();
            ConnectionTick(port, status, dfu, nullptr);

            PortTransaction hold(port);
            if (OpenPort(port) != 1)
                continue;
            const QString ver = SendCommand(port, "ver", kVerTimeoutMs, 1);
            EXPECT_TRUE(ver.isEmpty() || ver == firmware) << ver.toStdString();
            const std::uint16_t leds = static_cast<std::uint16_t>(rng() & 0xFFFF);
            WriteImageWord(port, "mup", Field(ImageFieldId::Leds).offset, leds);

            AdapterImage image;
            image.bytes.fill(0xEE);
            const AdapterImage before = image;
            const int r = ReadImage(port, image);
            ++results[r];
            if (r == kImageOk) {
                const auto& truth = adapter.image();
                ASSERT_TRUE(std::equal(truth.begin(), truth.end(), image.bytes.begin()))
                    << "round " << round << " exchange " << i;
            } else {
                ASSERT_EQ(image.bytes, before.bytes);
                SendCommand(port, " ", kResyncTimeoutMs, 1);
            }
            ClosePort(port);
        }
        // The line comes clean and the adapter is back: connected by the second tick.
        adapter.setFaults({});
        adapter.replug();
        ConnectionTick(port, status, dfu, nullptr);
        ConnectionTick(port, status, dfu, nullptr);
        EXPECT_EQ(status.connection, 1) << "round " << round;
        EXPECT_EQ(status.version, firmware);
        adapter.setFaults(AllFaults());
    }
    // Good reads, time-outs and checksum errors all happened, or the faults were not exercised.
    EXPECT_GT(results[kImageOk], 100);
    EXPECT_GT(results[kImageTimeout], 20);
    EXPECT_GT(results[kImageBadChecksum], 20);
    for (const auto& [code, count] : results)
        RecordProperty("ReadImage" + std::to_string(code), count);
}

// On a clean, paced line every exchange succeeds and the adapter's image follows the writes.
TEST(LinkAgainstSim, CleanPacedLine) {
    ManualClock clock;
    sim::SimAdapter adapter(clock, 7);
    adapter.setPacing(true);
    adapter.setReplyLatencyMs(1);
    AdapterPort port;
    port.lineFactory = [&] { return std::make_unique<sim::SimulatedLine>(adapter, &clock); };
    port.clock = &clock;
    port.Nr = 3;
    ApplyPortDefaults(port);
    ASSERT_EQ(OpenPort(port), 1);
    EXPECT_EQ(SendCommand(port, "ver", kVerTimeoutMs, 1),
              QString::fromStdString("V" + adapter.firmwareText()));
    const std::uint16_t base = Field(ImageFieldId::AdapterID).offset;
    for (std::uint16_t i = 0; i < 70; ++i) {
        const std::uint16_t offset = static_cast<std::uint16_t>(base + 2 * (i % 7));
        ASSERT_EQ(WriteImageWord(port, "mup", offset, static_cast<std::uint16_t>(0x4130 + i)), 1);
    }
    AdapterImage image;
    ASSERT_EQ(ReadImage(port, image), kImageOk);
    EXPECT_EQ(ImageU16(image, base), 0x4130 + 63);
    EXPECT_EQ(ReadChars(image, Field(ImageFieldId::AdapterID)).size(), 14);
    ClosePort(port);
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakTest, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace bp
