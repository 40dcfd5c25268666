#include "link/adapter_port.h"

#include "link/port_list.h"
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
    static SteadyClock realTime;
    return realTime;
}

bool PortIsOpen(const AdapterPort& port) {
    return port.handle && port.handle->isOpen();
}

int OpenPort(AdapterPort& port) {
    ClosePort(port);
    LineSettings settings;
    if (port.resolveDevice)
        settings.portName = port.resolveDevice(port.Nr);
    else if (port.lineFactory)
        settings.portName = QStringLiteral("COM%1").arg(port.Nr);
    else
        settings.portName = ResolveComPort(port.Nr);
    if (settings.portName.isEmpty())
        return 0;
    settings.baudrate = port.Baudrate;
    settings.databits = port.Databits;
    settings.parity = port.Parity;
    settings.stopbits = port.Stopbits;
    settings.handshake = port.Handshake;

    std::unique_ptr<SerialLine> line =
        port.lineFactory ? port.lineFactory() : std::make_unique<QtSerialLine>();
    if (!line || !line->open(settings))
        return 0;
    port.handle = std::move(line);
    return 1;
}

void ClosePort(AdapterPort& port) {
    if (port.handle) {
        port.handle->close();
        port.handle.reset();
    }
}

}  // namespace bp
