/*
 * Sends text control commands through ApplyControl to one SimAdapter and one SimTedsBox that share
 * a manual clock. The table checks only whether each answer begins with "ok". The checks after the
 * loop then read the state the accepted rows left behind. Every row acts on the same two devices
 * in order, so a later row can overwrite an earlier one, and a rejected row must leave things as
 * they were.
 */
#include "sim/control.h"

#include <gtest/gtest.h>

namespace bp::sim {
namespace {

TEST(SimControl, CommandsActOnTheDevice) {
    ManualClock clock;
    SimAdapter adapter(clock);
    SimTedsBox box(clock);
    struct Case {
        Device* device;
        const char* command;
        bool ok;
    };
    const Case cases[] = {
        {&adapter, "fault drop 0.5", true},
        {&adapter, "fault stall 0.1 300", true},
        {&adapter, "fault delay 0.1", false},
        {&adapter, "fault drop 2", false},
        {&adapter, "fault warp 0.1", false},
        {&adapter, "press 2 100", true},
        {&adapter, "press 5", false},
        {&adapter, "pin 1 1234", true},
        {&adapter, "pin 7 1", false},
        {&adapter, "dfu on", true},
        {&adapter, "chip none", false},
        {&box, "chip none", true},
        {&box, "chip load /nonexistent", false},
        {&box, "dfu on", false},
        {&box, "reading 1000 4000", true},
        {&adapter, "latency -1", false},
        {&adapter, "pace on 9600", true},
        {&adapter, "bogus", false},
    };
    for (const Case& c : cases) {
        // Only the pointer for the kind of device the row names is passed; the other is null. That
        // is how "chip none" fails on the adapter but works on the box, and "dfu on" does the
        // opposite.
        SimAdapter* a = c.device == &adapter ? &adapter : nullptr;
        SimTedsBox* b = c.device == &box ? &box : nullptr;
        const std::string answer = ApplyControl(*c.device, a, b, c.command);
        // rfind with position 0 is a prefix test, so any answer starting with "ok" counts as
        // accepted, whatever follows.
        EXPECT_EQ(answer.rfind("ok", 0) == 0, c.ok) << c.command << " -> " << answer;
    }
    // The rejected "fault drop 2" and "fault delay 0.1" rows left this untouched, so it is still
    // 0.5 from the first row, and stallMs is still 300 from the second.
    EXPECT_EQ(adapter.faults().dropRate, 0.5);
    EXPECT_EQ(adapter.faults().stallMs, 300);
    EXPECT_EQ(adapter.word(0x3BA) & 0xF, 0x2);
    EXPECT_EQ(adapter.dword(0x50 + 0x64), 1234u);
    EXPECT_TRUE(adapter.dfuMode());
    EXPECT_FALSE(adapter.present());
    EXPECT_FALSE(box.chipPresent());
    EXPECT_TRUE(adapter.pacing());
    EXPECT_EQ(adapter.baudrate(), 9600);
}

}  // namespace
}  // namespace bp::sim
