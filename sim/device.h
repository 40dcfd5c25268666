// The simulated device's side of the serial line: command-line discipline (echo, carriage return),
// timed reply queue (latency, baud-rate pacing) and line faults. Adapter and TEDS box build on it.
//
// A device is a passive engine: bytes from the PC go in with receive(), reply bytes come out with
// read() once their due time (taken from the device's Clock) has come. Nothing here sleeps or
// starts threads; with a ManualClock a whole exchange runs without real waiting. Not thread-safe:
// one owner drives it (a SimulatedLine in tests, the pty server in boxpilot-sim).
#pragma once

#include "link/clock.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace bp::sim {

// Line faults. Rates are probabilities in [0, 1]; all randomness comes from the device's seed,
// so a failing run can be repeated exactly.
struct Faults {
    double dropRate = 0;         // per outgoing byte: the byte is lost
    double corruptRate = 0;      // per outgoing byte: the byte arrives with flipped bits
    double noiseRate = 0;        // per outgoing byte: a random extra byte follows it
    double delayRate = 0;        // per outgoing byte: it (and everything after it) comes late
    int delayMs = 0;             //   by this much
    double stallRate = 0;        // per reply: the line goes quiet somewhere inside the reply
    int stallMs = 0;             //   for this long
    double badChecksumRate = 0;  // per checksummed reply or image: a wrong checksum is sent
    double silenceRate = 0;      // per command: no reply (the echo, sent as typed, arrives)

    bool any() const {
        return dropRate > 0 || corruptRate > 0 || noiseRate > 0 || delayRate > 0 || stallRate > 0 ||
               badChecksumRate > 0 || silenceRate > 0;
    }
};

class Device {
public:
    explicit Device(Clock& clock, std::uint32_t seed = 1);
    virtual ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // ---- line side: what a serial port connected to the device sees ----

    // False while the device is unplugged (or has no serial port, as an adapter in DFU mode).
    bool present() const { return present_ && !portGone(); }
    // Counts unplug events; a line opened before the last unplug is dead until reopened.
    std::uint32_t plugGeneration() const { return plugGeneration_; }
    // Bytes from the PC. Ignored while not present.
    void receive(const char* data, std::size_t size);
    // Reply bytes whose due time has come.
    std::size_t available();
    // Takes up to maxSize due bytes; never waits.
    std::size_t read(char* data, std::size_t maxSize);
    // Due time (ms of the device clock, rounded up) of the first byte not yet due; empty when
    // nothing is queued.
    std::optional<std::int64_t> nextDueMs();
    // Bytes queued, due or not.
    std::size_t pending() const { return out_.size(); }
    // Drops every queued reply byte (a half-received command stays, as in a real device).
    void discardOutput();

    // ---- timing ----
    // Time from the carriage return of a command to the first reply byte.
    void setReplyLatencyMs(int ms) { latencyMs_ = ms < 0 ? 0 : ms; }
    int replyLatencyMs() const { return latencyMs_; }
    // With pacing on, each byte takes 10 bit times at the baud rate (start, 8 data, stop bit);
    // off, bytes are due as soon as they are produced.
    void setPacing(bool on) { pacing_ = on; }
    bool pacing() const { return pacing_; }
    void setBaudrate(std::int32_t baud) { baudrate_ = baud > 0 ? baud : 115200; }
    std::int32_t baudrate() const { return baudrate_; }

    // ---- faults and control ----
    void setFaults(const Faults& faults) { faults_ = faults; }
    const Faults& faults() const { return faults_; }
    void reseed(std::uint32_t seed) { rng_.seed(seed); }
    // The line goes quiet for ms from now: queued bytes and new replies come that much later.
    void stall(int ms);
    // Unplug: the port disappears, queued output and half-received input are lost.
    void unplug();
    void replug();
    bool pluggedIn() const { return present_; }
    // Puts raw bytes on the line after whatever is queued (noise, stray replies in tests).
    void inject(std::string_view bytes);

    // Tests: a hook that sees every complete command (without the carriage return) before the
    // device does. Returning true means the hook answered (with sendReply/sendRaw) or chose
    // silence; false lets the device answer normally. The echo is already on its way either way.
    using CommandHook = std::function<bool(Device& device, const std::string& command)>;
    void setCommandHook(CommandHook hook) { hook_ = std::move(hook); }

    // Replies, for subclasses and command hooks. sendReply appends four upper-case hex digits of
    // the CRC-16 over the text when `checksum` is set, then a carriage return.
    void sendReply(std::string_view text, bool checksum);
    // Bytes exactly as given (binary replies), queued after the reply latency.
    void sendRaw(std::string_view bytes);

    // Complete commands received (including ones a hook answered).
    std::uint64_t commandCount() const { return commandCount_; }
    const std::string& lastCommand() const { return lastCommand_; }

    Clock& clock() const { return clock_; }

protected:
    // One complete command line, without the carriage return.
    virtual void execute(const std::string& command) = 0;
    // True while the device has no serial port for a reason of its own (DFU mode).
    virtual bool portGone() const { return false; }
    // Draws a fault decision.
    bool chance(double rate);
    std::mt19937& rng() { return rng_; }
    std::int64_t nowMs() const { return clock_.nowMs(); }
    // The serial port vanished (unplug, DFU mode): a line opened on it is dead, queues are lost.
    void portLost();

private:
    struct Byte {
        char value;
        std::int64_t dueNs;
    };
    std::int64_t nowNs() const { return clock_.nowMs() * 1'000'000; }
    void enqueue(std::string_view bytes, std::int64_t startNs, bool reply);
    void advanceReady();

    Clock& clock_;
    std::mt19937 rng_;
    Faults faults_;
    std::deque<Byte> out_;
    std::size_t ready_ = 0;        // leading entries of out_ known to be due
    std::int64_t lineFreeNs_ = 0;  // when the last queued byte has left the device
    std::string line_;
    bool discardingLine_ = false;
    int latencyMs_ = 0;
    bool pacing_ = false;
    std::int32_t baudrate_ = 115200;
    bool present_ = true;
    std::uint32_t plugGeneration_ = 0;
    CommandHook hook_;
    std::uint64_t commandCount_ = 0;
    std::string lastCommand_;
};

// Helpers shared by the devices' command parsers.
// Splits at runs of blanks.
std::vector<std::string> SplitBlanks(std::string_view text);
// "0x1f", "1F" or "-20" style numbers; empty on anything else. Hex when `hex` or a 0x prefix.
std::optional<std::int64_t> ParseNumber(std::string_view token, bool hex);
// Four upper-case hexadecimal digits.
std::string Hex4(std::uint16_t value);

}  // namespace bp::sim
