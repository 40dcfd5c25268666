/*
 * Simulates a serial device's byte stream. receive() gathers typed characters into a command line,
 * echoes them and, on each CR, passes the line to a hook or to the subclass's execute(). Echo,
 * replies and injected bytes all go through enqueue, which gives each byte a due time from
 * latency, baud pacing and the time the line is busy, and applies the configured faults.
 * available() and read() hand out only bytes that are due, with ready_ counting the due bytes at
 * the queue's front; unplugging clears the queue and the partial line.
 */
#include "sim/device.h"

#include "link/crc16.h"

#include <algorithm>
#include <charconv>

namespace bp::sim {

namespace {
// A command line longer than this overflows the device's buffer and is thrown away.
constexpr std::size_t kMaxCommandLine = 512;
}  // namespace

Device::Device(Clock& clock, std::uint32_t seed) : clock_(clock), rng_(seed) {}

Device::~Device() = default;

// Rates of 0 or 1 return without a draw, so switching a fault fully off or on does not use up
// random numbers and shift the outcomes of other faults.
bool Device::chance(double rate) {
    if (rate <= 0) {
        return false;
    }
    if (rate >= 1) {
        return true;
    }
    return std::uniform_real_distribution<double>(0.0, 1.0)(rng_) < rate;
}

void Device::enqueue(std::string_view bytes, std::int64_t startNs, bool reply) {
    // Ten bits per byte at the baud rate: 9600 baud gives 1,041,666 ns per byte.
    const std::int64_t byteNs = pacing_ ? 10'000'000'000LL / baudrate_ : 0;
    // New bytes queue behind anything already scheduled, so echo and replies never overlap.
    std::int64_t t = std::max(startNs, lineFreeNs_);
    std::size_t stallAt = bytes.size();
    // A stall hits replies only, at one random byte, and delays that byte and every later one.
    if (reply && !bytes.empty() && chance(faults_.stallRate)) {
        stallAt = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng_);
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == stallAt) {
            t += std::int64_t{faults_.stallMs} * 1'000'000;
        }
        // A dropped byte uses no line time.
        if (chance(faults_.dropRate)) {
            continue;
        }
        char c = bytes[i];
        if (chance(faults_.corruptRate)) {
            c = static_cast<char>(c ^ std::uniform_int_distribution<int>(1, 255)(rng_));
        }
        if (chance(faults_.delayRate)) {
            t += std::int64_t{faults_.delayMs} * 1'000'000;
        }
        t += byteNs;
        out_.push_back({c, t});
        // Noise adds one random byte after the real one, taking its own byte slot.
        if (chance(faults_.noiseRate)) {
            t += byteNs;
            out_.push_back(
                {static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng_)), t});
        }
    }
    lineFreeNs_ = t;
}

// Due times never decrease along the queue, so counting stops at the first byte not yet due.
void Device::advanceReady() {
    const std::int64_t now = nowNs();
    while (ready_ < out_.size() && out_[ready_].dueNs <= now) {
        ++ready_;
    }
}

void Device::receive(const char* data, std::size_t size) {
    if (!present()) {
        return;
    }
    std::size_t echoFrom = 0;
    auto flushEcho = [&](std::size_t end) {
        if (end > echoFrom) {
            enqueue(std::string_view(data + echoFrom, end - echoFrom), nowNs(), false);
        }
    };
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n') {
            // Once 512 characters are held, the next one clears the line and sets the discard
            // flag, which lasts until the CR, so the whole command is dropped while its characters
            // are still echoed.
            if (line_.size() >= kMaxCommandLine) {
                discardingLine_ = true;
                line_.clear();
            }
            line_.push_back(c);
            continue;
        }
        // Echo runs up to but not including the terminator, so CR and LF are never echoed, and the
        // echo is queued before the command's reply.
        flushEcho(i);
        echoFrom = i + 1;
        if (c == '\n') {
            continue;  // terminals send CR LF; the device reacts to CR only
        }
        std::string command;
        command.swap(line_);
        if (discardingLine_) {
            discardingLine_ = false;
            continue;
        }
        ++commandCount_;
        lastCommand_ = command;
        // A silenced command still counts and is still recorded as the last command.
        if (chance(faults_.silenceRate)) {
            continue;
        }
        if (hook_ && hook_(*this, command)) {
            continue;
        }
        execute(command);
        // Any later bytes in this chunk are neither echoed nor executed.
        if (!present()) {
            return;  // the command took the port away (DFU mode)
        }
    }
    flushEcho(size);
}

std::size_t Device::available() {
    if (!present()) {
        return 0;
    }
    advanceReady();
    return ready_;
}

// Bytes leave from the front, so ready_ falls by the number read.
std::size_t Device::read(char* data, std::size_t maxSize) {
    const std::size_t n = std::min(maxSize, available());
    for (std::size_t i = 0; i < n; ++i) {
        data[i] = out_.front().value;
        out_.pop_front();
    }
    ready_ -= n;
    return n;
}

std::optional<std::int64_t> Device::nextDueMs() {
    if (!present() || out_.empty()) {
        return std::nullopt;
    }
    // Rounds up to whole milliseconds: 1,500,001 ns gives 2.
    return (out_.front().dueNs + 999'999) / 1'000'000;
}

void Device::discardOutput() {
    out_.clear();
    ready_ = 0;
}

// Only bytes not yet due are pushed back; due ones stay readable. The line is also kept busy until
// at least MS from now, even when it was idle.
void Device::stall(int ms) {
    if (ms <= 0) {
        return;
    }
    const std::int64_t shift = std::int64_t{ms} * 1'000'000;
    advanceReady();
    for (std::size_t i = ready_; i < out_.size(); ++i) {
        out_[i].dueNs += shift;
    }
    lineFreeNs_ = std::max(lineFreeNs_ + shift, nowNs() + shift);
}

void Device::portLost() {
    ++plugGeneration_;
    discardOutput();
    line_.clear();
    discardingLine_ = false;
    // A reset busy time keeps output after a replug from waiting on the old schedule.
    lineFreeNs_ = 0;
}

void Device::unplug() {
    if (present_) {
        present_ = false;
        portLost();
    }
}

void Device::replug() {
    present_ = true;
}

void Device::inject(std::string_view bytes) {
    enqueue(bytes, nowNs(), false);
}

void Device::sendReply(std::string_view text, bool checksum) {
    std::string wire(text);
    if (checksum) {
        // The CRC covers the text only; a bad checksum XORs a nonzero value, so it always differs
        // from the correct one.
        std::uint16_t crc = Crc16(text.data(), text.size());
        if (chance(faults_.badChecksumRate)) {
            crc ^= static_cast<std::uint16_t>(std::uniform_int_distribution<int>(1, 0xFFFF)(rng_));
        }
        wire += Hex4(crc);
    }
    wire.push_back('\r');
    sendRaw(wire);
}

void Device::sendRaw(std::string_view bytes) {
    // Replies start after the reply latency, while echo starts at once.
    enqueue(bytes, nowNs() + std::int64_t{latencyMs_} * 1'000'000, true);
}

// Only spaces separate words; runs of them collapse, and blank or empty text gives an empty
// vector.
std::vector<std::string> SplitBlanks(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') {
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') {
            ++i;
        }
        if (i > start) {
            parts.emplace_back(text.substr(start, i - start));
        }
    }
    return parts;
}

std::optional<std::int64_t> ParseNumber(std::string_view token, bool hex) {
    // The prefix counts only when a digit follows, so "0x" alone is parsed as decimal and fails on
    // the 'x'.
    if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        token.remove_prefix(2);
        hex = true;
    }
    // from_chars would accept a leading '-' in base 16, so negative hex is refused here; negative
    // decimals are allowed.
    if (token.empty() || (hex && token.front() == '-')) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, ec] =
        std::from_chars(token.data(), token.data() + token.size(), value, hex ? 16 : 10);
    // Trailing characters and out-of-range values both fail.
    if (ec != std::errc() || end != token.data() + token.size()) {
        return std::nullopt;
    }
    return value;
}

// Always four upper-case digits with leading zeros: 0x1A gives "001A".
std::string Hex4(std::uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s(4, '0');
    for (int i = 3; i >= 0; --i) {
        s[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
        value = static_cast<std::uint16_t>(value >> 4);
    }
    return s;
}

}  // namespace bp::sim
