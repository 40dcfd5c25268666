// The byte transport under the command exchange: a serial port in production, an in-memory pipe
// to the simulator or a scripted fake in tests. Waiting blocks with a time limit; nothing here
// sleeps or polls.
#pragma once

#include <QString>
#include <cstdint>

namespace bp {

struct LineSettings {
    QString portName;  // device path or name understood by the line ("/dev/ttyACM0", a pty, ...)
    std::int32_t baudrate = 115200;
    std::int32_t databits = 8;
    std::int32_t parity = 0;     // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::int32_t stopbits = 1;   // 1 one, 2 two, anything else one and a half
    std::int32_t handshake = 0;  // 0 none, 1 RTS on, 2 RTS/CTS, 3 XON/XOFF
};

class SerialLine {
public:
    virtual ~SerialLine() = default;

    virtual bool open(const LineSettings& settings) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Writes all bytes (or fails); returns the number written or -1.
    virtual std::int64_t write(const char* data, std::int64_t size) = 0;
    // Bytes that can be read at once without waiting.
    virtual std::int64_t bytesAvailable() = 0;
    // Reads up to `maxSize` bytes that are already waiting; never blocks.
    virtual std::int64_t read(char* data, std::int64_t maxSize) = 0;
    // Blocks until at least one byte is waiting or `msecs` have passed; true when bytes wait.
    // Returns at once when bytes are already waiting. A line whose device has gone (unplugged,
    // simulator ended) closes itself, so that isOpen() turns false and no wait spins on it.
    // A simulated line on a ManualClock advances that clock by the time it "waited".
    virtual bool waitForReadyRead(int msecs) = 0;
};

}  // namespace bp
