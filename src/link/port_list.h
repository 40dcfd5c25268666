// The list of serial ports the system knows, with COM numbers that stay the same for a device
// across plugging and reboots, and the resolution of "COM" + number to a device.
#pragma once

#include "platform/serial_ports.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace bp {

struct PortEntry {
    QString name;  // device name, e.g. "USBSER000"
    std::int32_t nr = 0;
    QString devicePath;
    QString key;  // what the number is kept under
};
// Ordered by COM number.
using PortList = std::vector<PortEntry>;

// Device key -> COM number, as kept in the numbers file.
using ComNumbers = std::map<QString, std::int32_t>;

// First COM number given to a device that has none yet (1 and 2 belong to built-in UARTs).
inline constexpr std::int32_t kFirstFreeComNumber = 3;

// BOXPILOT_COM_NUMBERS if set, else <configuration home>/BoxPilot/ComNumbers.txt.
QString ComNumbersFile();

// Lines "<number> <key>"; malformed lines are skipped.
ComNumbers ParseComNumbers(const QByteArray& text);
QByteArray FormatComNumbers(const ComNumbers& numbers);

// Builds the list from `devices`, taking numbers from `numbers` and giving new devices the
// preferred or lowest free number (added to `numbers`). A later device of an equal name replaces
// an earlier one. `changed` tells whether `numbers` grew.
PortList BuildPortList(const std::vector<SerialDevice>& devices, ComNumbers& numbers,
                       bool* changed = nullptr);

// Enumerates the machine's ports and the virtual-port registry, numbering through `numbersFile`
// (saved atomically when new devices appeared).
PortList ListSerialPorts(const QString& numbersFile = ComNumbersFile());

// The device of "COM" + `nr`, empty when no such port is present.
QString ResolveComPort(std::int32_t nr, const QString& numbersFile = ComNumbersFile());

// The last resolution of a COM number, reused while its device is still the same one: the port
// is opened several times a second and a full enumeration each time costs milliseconds.
struct ResolvedPort {
    std::int32_t nr = 0;
    QString devicePath;
    QString key;
};
// Resolves "COM" + `nr`; `fromCache` tells whether `cache` answered without an enumeration.
QString ResolveComPortCached(std::int32_t nr, ResolvedPort& cache, bool* fromCache = nullptr,
                             const QString& numbersFile = ComNumbersFile());

}  // namespace bp
