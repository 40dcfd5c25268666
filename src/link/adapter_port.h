// The adapter's serial port: the `AdapterPort` record with its line settings, opening and closing
// it, and the guard that keeps periodic handlers off the port while a transaction holds it.
#pragma once

#include "link/clock.h"
#include "link/port_list.h"
#include "link/serial_line.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace bp {

// Makes the line that OpenPort opens; tests plug in the in-process simulator here.
using LineFactory = std::function<std::unique_ptr<SerialLine>()>;
// Turns a COM number into what the line opens (a device path); empty when there is no such port.
using PortResolver = std::function<QString(std::int32_t nr)>;

struct AdapterPort {
    std::unique_ptr<SerialLine> handle;  // the open line; null while closed
    QString section;                     // settings section of the six keys
    std::int32_t Nr = 0;                 // COM number; the port is "COM" + Nr
    std::int32_t Baudrate = 0;
    std::int32_t Databits = 0;
    std::int32_t Parity = 0;     // 0 none, 1 odd, 2 even, 3 mark, 4 space
    std::int32_t Stopbits = 0;   // 1 one, 2 two, anything else one and a half
    std::int32_t Handshake = 0;  // 0 none, 1 RTS on, 2 RTS/CTS, 3 XON/XOFF

    // Plug points; empty means the real thing (QSerialPort, the port list, real time).
    LineFactory lineFactory;
    PortResolver resolveDevice;
    Clock* clock = nullptr;

    // Installed by the GUI: runs pending paint and timer events (never user input) while an
    // unchecked SendCommand waits, so the window keeps drawing during long replies.
    std::function<void()> waitHook;
    // Called after every successful ReadImage (progress of a running data transfer).
    std::function<void()> imageReadHook;

    // Where "COM" + Nr was found last time (used when resolveDevice is empty).
    ResolvedPort resolved;
    // Argument of the next "ula"; counts every image read ever sent, failed ones included.
    std::int32_t imageReadCounter = 0;
    // Transactions holding the port (see PortTransaction).
    int transactionDepth = 0;
};

inline constexpr std::int32_t kDefaultBaudrate = 115200;

// 115200 8N1 without handshake; `Nr` is left alone.
void ApplyPortDefaults(AdapterPort& port);

// The clock the port's exchanges measure time with.
Clock& PortClock(AdapterPort& port);

bool PortIsOpen(const AdapterPort& port);

// Opens "COM" + Nr with the record's settings. 1 and the handle set, or 0 and no handle.
int OpenPort(AdapterPort& port);
// Closes the port if open; the handle is null afterwards.
void ClosePort(AdapterPort& port);

// Held by code that runs a transaction on the port. Periodic handlers (connection check, monitor
// and calibration ticks) skip their tick while any is held, also when events are processed in
// the middle of an exchange.
class PortTransaction {
public:
    explicit PortTransaction(AdapterPort& port) : port_(port) { ++port_.transactionDepth; }
    ~PortTransaction() { --port_.transactionDepth; }
    PortTransaction(const PortTransaction&) = delete;
    PortTransaction& operator=(const PortTransaction&) = delete;

private:
    AdapterPort& port_;
};

// A transaction with the port opened for it: opens on construction (check opened()), closes at the
// end of the scope or at close(), on every way out of the sequence.
class OpenedPort {
public:
    explicit OpenedPort(AdapterPort& port)
        : port_(port), hold_(port), opened_(OpenPort(port) == 1) {}
    ~OpenedPort() { close(); }
    OpenedPort(const OpenedPort&) = delete;
    OpenedPort& operator=(const OpenedPort&) = delete;

    bool opened() const { return opened_; }
    // Closes before the end of the scope (the transaction is still held until then).
    void close() {
        if (opened_)
            ClosePort(port_);
        opened_ = false;
    }

private:
    AdapterPort& port_;
    PortTransaction hold_;
    bool opened_;
};

inline bool PortBusy(const AdapterPort& port) {
    return port.transactionDepth > 0;
}

}  // namespace bp
