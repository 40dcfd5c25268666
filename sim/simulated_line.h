// A SerialLine connected in-process to a simulated device, for tests of the link and of every
// sequence that talks to the adapter or the TEDS box.
//
//   ManualClock clock;
//   sim::SimAdapter adapter(clock);
//   sim::SimulatedLine line(adapter, &clock);   // waiting advances `clock`, never sleeps
//   line.open(settings);                         // fails while the device is unplugged
//
// Time: give the ManualClock that drives the device; waitForReadyRead then moves that clock to
// the moment the next reply byte is due (or by the whole time limit when nothing comes, at least
// 1 ms so that a caller's deadline always runs out), so time-out paths run instantly and the
// times a caller measures are those of a real line. Without a ManualClock (device on a real
// clock) it really waits.
//
// Opening takes the baud rate into the device (for its pacing) and drops the bytes the device
// sent while no line was open (as a closed port loses them); bytes still on their way arrive. An
// unplug, a power cycle or the adapter's DFU mode kill an open line: writes fail, nothing arrives,
// until it is closed and opened again (like a USB serial port whose device went away).
#pragma once

#include "link/clock.h"
#include "link/serial_line.h"
#include "sim/device.h"

#include <cstdint>
#include <string>

namespace bp::sim {

class SimulatedLine final : public SerialLine {
public:
    explicit SimulatedLine(Device& device, ManualClock* virtualTime = nullptr);
    ~SimulatedLine() override;

    bool open(const LineSettings& settings) override;
    void close() override;
    bool isOpen() const override { return open_; }
    std::int64_t write(const char* data, std::int64_t size) override;
    std::int64_t bytesAvailable() override;
    std::int64_t read(char* data, std::int64_t maxSize) override;
    bool waitForReadyRead(int msecs) override;

    // ---- for tests ----
    // Every byte written since construction (commands with their carriage returns).
    const std::string& written() const { return written_; }
    void clearWritten() { written_.clear(); }
    int openCount() const { return openCount_; }
    // The next `count` opens fail (a busy or vanished port) even with the device present.
    void failOpens(int count) { failOpens_ = count; }
    const LineSettings& settings() const { return settings_; }
    // True while the line is open but its device went away since it was opened.
    bool dead() const;

private:
    Device& device_;
    ManualClock* virtualTime_;
    LineSettings settings_;
    bool open_ = false;
    std::uint32_t generation_ = 0;
    std::string written_;
    int openCount_ = 0;
    int failOpens_ = 0;
};

}  // namespace bp::sim
