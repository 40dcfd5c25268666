/*
 * Drives a SimulatedLine over a SimAdapter on a manual clock and checks the bytes that come back
 * on the wire. The helpers Exchange, Collect and Reply do the sending, gathering and reply
 * extraction. Each test gets a fresh clock, adapter and line, opened in SetUp. Waiting moves
 * virtual time forward instead of sleeping, so elapsed milliseconds can be checked exactly. The
 * cases cover timing, pacing, line parsing, a command hook, injected faults and stalls, seeded
 * repeatability, and unplug and replug.
 */
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "sim_test_util.h"

#include <gtest/gtest.h>

namespace bp::sim {
namespace {

using testing::Collect;
using testing::Exchange;
using testing::Reply;

class LineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(line.open(testing::Settings())); }
    ManualClock clock;
    SimAdapter adapter{clock};
    SimulatedLine line{adapter, &clock};
};

// With nothing to read, a wait uses up its whole limit on the clock. Even a zero limit moves it
// forward 1 ms, from 500 to 501.
TEST_F(LineTest, WaitingAdvancesVirtualTimeInsteadOfSleeping) {
    EXPECT_FALSE(line.waitForReadyRead(500));
    EXPECT_EQ(clock.nowMs(), 500);
    EXPECT_FALSE(line.waitForReadyRead(0));  // time always moves, so deadlines run out
    EXPECT_EQ(clock.nowMs(), 501);
    // The reply is due 30 ms after the command, at 501 + 30 = 531. The wait returns then instead
    // of running to its 100 ms limit.
    adapter.setReplyLatencyMs(30);
    line.write("ver\r", 4);
    char echo[3];
    EXPECT_EQ(line.read(echo, 3), 3);  // the echo comes as typed
    EXPECT_TRUE(line.waitForReadyRead(100));
    EXPECT_EQ(clock.nowMs(), 531);  // the reply after its latency, not after the limit
}

TEST_F(LineTest, PacingTakesTheWireTimeOfTheBytes) {
    adapter.setPacing(true);
    LineSettings s = testing::Settings();
    s.baudrate = 115200;
    ASSERT_TRUE(line.open(s));
    const std::string wire = Exchange(line, "ula 0", 1);
    // 5 echoed bytes of "ula 0" plus 964 bytes of reply.
    ASSERT_EQ(wire.size(), 5u + 964);
    // 969 bytes of 10 bits at 115200 baud: 84.1 ms
    EXPECT_GE(clock.nowMs(), 84);
    // The window of 84 to 86 ms leaves room for how the line rounds partial milliseconds.
    EXPECT_LE(clock.nowMs(), 86);
}

TEST_F(LineTest, CommandLineDiscipline) {
    line.write("v", 1);
    line.write("er\r\n", 4);  // split across writes; LF after CR ignored
    EXPECT_EQ(Reply("ver", Collect(line), true), "V3.07.12 2024-05-14");
    const std::string longLine(600, 'x');
    Exchange(line, longLine);  // overflows the command buffer: dropped without an answer
    // lastCommand is still the first "ver", so the overlong line never reached command handling.
    EXPECT_EQ(adapter.lastCommand(), "ver");
    EXPECT_EQ(Reply("ver", Exchange(line, "ver"), true), "V3.07.12 2024-05-14");
}

TEST_F(LineTest, CommandHookReplacesAnswers) {
    // Returning true replaces the adapter's own answer with what the hook sent. Returning false
    // lets the command be handled normally, as the following "ver" shows.
    adapter.setCommandHook([](Device& d, const std::string& cmd) {
        if (cmd.rfind("ula", 0) == 0) {
            d.sendRaw(std::string("\xC0\x03", 2));  // length in the wrong byte order
            return true;
        }
        return false;
    });
    // The raw bytes follow the 5-byte echo directly, 7 bytes in all, with nothing added by the
    // adapter.
    EXPECT_EQ(Exchange(line, "ula 3"), std::string("ula 3\xC0\x03", 7));
    EXPECT_EQ(Reply("ver", Exchange(line, "ver"), true), "V3.07.12 2024-05-14");
}

struct FaultCase {
    const char* name;
    Faults faults;
    bool (*check)(const std::string& wire);
};

// Each check works on the wire bytes of one "ver": a 3-byte echo plus a 24-byte reply, 27 bytes in
// total. Drop loses even the echo, corrupt keeps the size but not the echo text, noise doubles the
// length, a bad checksum keeps 27 bytes, and silence leaves only the echo.
const FaultCase kFaultCases[] = {
    {"drop all", {.dropRate = 1}, [](const std::string& w) { return w.empty(); }},
    {"corrupt all",
     {.corruptRate = 1},
     [](const std::string& w) { return w.size() == 3 + 24 && w.find("ver") == std::string::npos; }},
    {"noise", {.noiseRate = 1}, [](const std::string& w) { return w.size() == 2 * (3 + 24); }},
    {"bad checksum",
     {.badChecksumRate = 1},
     [](const std::string& w) { return w.size() == 27 && Reply("ver", w, true) == "<bad>"; }},
    {"silence", {.silenceRate = 1}, [](const std::string& w) { return w == "ver"; }},
};

TEST_F(LineTest, FaultsShapeTheReply) {
    for (const FaultCase& c : kFaultCases) {
        // setFaults replaces the whole set, so only one kind of fault is active in each case.
        adapter.setFaults(c.faults);
        const std::string wire = Exchange(line, "ver");
        EXPECT_TRUE(c.check(wire)) << c.name << ": " << wire.size() << " bytes";
    }
}

TEST_F(LineTest, StallsAndDelaysHoldTheLine) {
    adapter.setFaults({.stallRate = 1, .stallMs = 400});
    const std::int64_t t0 = clock.nowMs();
    // The 500 ms limit exceeds the 400 ms stall, so the reply still arrives, at least 400 ms
    // later.
    EXPECT_EQ(Reply("ver", Exchange(line, "ver", 500), true), "V3.07.12 2024-05-14");
    EXPECT_GE(clock.nowMs() - t0, 400);
    adapter.setFaults({});
    adapter.setReplyLatencyMs(10);
    line.write("ver\r", 4);
    adapter.stall(300);  // the echo is already out; the reply waits
    // The 300 ms stall plus 10 ms latency outlasts the first 250 ms, which brings only the echo.
    // The reply arrives during the second 250 ms.
    EXPECT_EQ(Collect(line, 250), "ver");
    EXPECT_EQ(Reply("", Collect(line, 250), true), "V3.07.12 2024-05-14");
}

TEST_F(LineTest, FaultsAreRepeatableBySeed) {
    // Builds its own clock, adapter and line, so the fixture's state plays no part. Only the seed
    // decides which bytes are dropped, corrupted or added.
    auto run = [](std::uint32_t seed) {
        ManualClock c;
        SimAdapter a(c, seed);
        a.setMotion(false);
        a.setFaults({.dropRate = 0.01, .corruptRate = 0.01, .noiseRate = 0.01});
        SimulatedLine l(a, &c);
        l.open(testing::Settings());
        return Exchange(l, "ula 0");
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

TEST_F(LineTest, UnplugInTheMiddleOfAnImageKillsTheLine) {
    adapter.setPacing(true);
    line.write("ula 0\r", 6);
    clock.advance(20);
    char buf[1024];
    // Pacing makes the image arrive over time, so after 20 ms part of it, more than 100 bytes, is
    // already readable.
    EXPECT_GT(line.read(buf, sizeof buf), 100);
    adapter.unplug();
    EXPECT_TRUE(line.dead());
    EXPECT_EQ(line.bytesAvailable(), 0);
    EXPECT_FALSE(line.waitForReadyRead(100));
    EXPECT_EQ(line.write("ver\r", 4), -1);
    EXPECT_FALSE(line.open(testing::Settings()));
    EXPECT_FALSE(line.isOpen());
    adapter.replug();
    ASSERT_TRUE(line.open(testing::Settings()));
    EXPECT_EQ(Reply("ver", Exchange(line, "ver"), true), "V3.07.12 2024-05-14");
    // Counts the open in SetUp and the one after replug; the open that failed while unplugged is
    // not counted.
    EXPECT_EQ(line.openCount(), 2);
}

}  // namespace
}  // namespace bp::sim
