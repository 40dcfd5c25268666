// The serial devices of this machine as the port list sees them: enumerated ports under their
// usbser-style names, plus the ports of the virtual-port registry.
#pragma once

#include <QString>
#include <vector>

namespace bp {

struct SerialDevice {
    QString name;         // "USBSER000" for ttyACM0, the registered name of a virtual port, ...
    QString devicePath;   // what the serial line opens
    QString key;          // what keeps its COM number stable: USB serial number or virtual name
    int preferredNr = 0;  // a number it should get if free (ttyS<n> -> n + 1), 0 for none
};

// The usbser-style name of a CDC-ACM device ("ttyACM3" -> "USBSER003"); other names unchanged.
QString SerialDeviceName(const QString& ttyName);

// Enumerated ports followed by the registered virtual ports.
std::vector<SerialDevice> EnumerateSerialDevices();

// Whether `devicePath` still is the device of `key` (cheap: a link or a few sysfs attributes, no
// enumeration), so that a resolved port can be reused until its device goes or moves.
bool DeviceMatchesKey(const QString& devicePath, const QString& key);

}  // namespace bp
