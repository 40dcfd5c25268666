/*
 * Sets up and drives the adapter's serial line. OpenPort first closes any open line, then finds a
 * device name in one of three ways: the resolver, a plain "COM<n>" name when only a line factory
 * is plugged in, or the cached port-list lookup. It copies the record's line settings and makes
 * the line through the factory or QtSerialLine. The handle is set only when open() succeeds. A
 * cached name that fails to open triggers one fresh lookup.
 */
#include "link/adapter_port.h"

#include "platform/qt_serial_line.h"

namespace bp {

void ApplyPortDefaults(AdapterPort& port) {
    port.Baudrate = kDefaultBaudrate;
    port.Databits = 8;
    port.Parity = 0;
    port.Stopbits = 1;
    port.Handshake = 0;
}

Clock& PortClock(AdapterPort& port) {
    if (port.clock)
        return *port.clock;
    // This function-local clock is shared by every port without its own clock and starts on first
    // use.
    static SteadyClock realTime;
    return realTime;
}

bool PortIsOpen(const AdapterPort& port) {
    return port.handle && port.handle->isOpen();
}

int OpenPort(AdapterPort& port) {
    // Closing first means a failed reopen leaves no stale handle behind.
    ClosePort(port);
    LineSettings settings;
    bool cached = false;
    if (port.resolveDevice)
        settings.portName = port.resolveDevice(port.Nr);
    else if (port.lineFactory)
        settings.portName = QStringLiteral("COM%1").arg(port.Nr);
    else
        settings.portName = ResolveComPortCached(port.Nr, port.resolved, &cached);
    // An empty name returns 0 with the handle already null from ClosePort.
    if (settings.portName.isEmpty())
        return 0;
    settings.baudrate = port.Baudrate;
    settings.databits = port.Databits;
    settings.parity = port.Parity;
    settings.stopbits = port.Stopbits;
    settings.handshake = port.Handshake;

    auto makeLine = [&]() -> std::unique_ptr<SerialLine> {
        return port.lineFactory ? port.lineFactory() : std::make_unique<QtSerialLine>();
    };
    std::unique_ptr<SerialLine> line = makeLine();
    if (line && line->open(settings)) {
        port.handle = std::move(line);
        return 1;
    }
    // A remembered device that no longer opens may have moved: look once more.
    if (cached) {
        // Clearing the remembered result makes the second lookup search again instead of reusing
        // it.
        port.resolved = {};
        const QString fresh = ResolveComPortCached(port.Nr, port.resolved);
        // Retrying the same name would fail the same way, so only a different device is tried.
        if (!fresh.isEmpty() && fresh != settings.portName) {
            settings.portName = fresh;
            line = makeLine();
            if (line && line->open(settings)) {
                port.handle = std::move(line);
                return 1;
            }
        }
    }
    return 0;
}

void ClosePort(AdapterPort& port) {
    if (port.handle) {
        port.handle->close();
        port.handle.reset();
    }
}

}  // namespace bp
