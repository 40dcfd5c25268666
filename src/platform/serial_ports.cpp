/*
 * Builds the port list's view of this machine's serial devices and later checks whether a
 * remembered device path still belongs to the same device. EnumerateSerialDevices gives each
 * enumerated port a display name, an identity key and an optional preferred number, then appends
 * the registry's virtual ports. DeviceMatchesKey reads the same three key forms back from the file
 * system: the registry link for "virtual:", the tty file name for "tty:", and sysfs USB attributes
 * for "usb:". The key format built here and the one parsed there must stay in step.
 */
#include "platform/serial_ports.h"

#include "platform/port_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace bp {

// Only names that are exactly ttyACM plus digits are renamed. The number is zero-padded to at
// least three digits, so ttyACM3 gives USBSER003, while ttyACM1234 gives USBSER1234 because
// padding never cuts.
QString SerialDeviceName(const QString& ttyName) {
    static const QRegularExpression acm(QStringLiteral("^ttyACM(\\d+)$"));
    const QRegularExpressionMatch m = acm.match(ttyName);
    if (m.hasMatch())
        return QStringLiteral("USBSER%1").arg(m.captured(1).toInt(), 3, 10, QLatin1Char('0'));
    return ttyName;
}

std::vector<SerialDevice> EnumerateSerialDevices() {
    std::vector<SerialDevice> devices;
    static const QRegularExpression uart(QStringLiteral("^ttyS(\\d+)$"));
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialDevice d;
        d.name = SerialDeviceName(info.portName());
        d.devicePath = info.systemLocation();
        // A USB device keeps its number when it comes back on another tty; without a serial
        // number only the tty itself identifies it.
        if (info.hasVendorIdentifier() && !info.serialNumber().isEmpty())
            d.key = QStringLiteral("usb:%1:%2:%3")
                        .arg(info.vendorIdentifier(), 4, 16, QLatin1Char('0'))
                        .arg(info.productIdentifier(), 4, 16, QLatin1Char('0'))
                        .arg(info.serialNumber());
        else
            d.key = QStringLiteral("tty:") + info.portName();
        // ttyS0 gets preferred number 1 and ttyS4 gets 5; every other port keeps 0, meaning no
        // preference.
        const QRegularExpressionMatch m = uart.match(info.portName());
        if (m.hasMatch())
            d.preferredNr = m.captured(1).toInt() + 1;
        devices.push_back(d);
    }
    // Virtual ports have no preferred number, and their key depends only on the registered name,
    // not on the device node the link currently points to.
    for (const VirtualPort& v : ListVirtualPorts())
        devices.push_back({v.name, v.devicePath, QStringLiteral("virtual:") + v.name, 0});
    return devices;
}

namespace {

QString ReadAttribute(const QString& dir, const char* name) {
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
}

}  // namespace

bool DeviceMatchesKey(const QString& devicePath, const QString& key) {
    const QFileInfo device(devicePath);
    if (!device.exists())
        return false;
    // mid(8) strips "virtual:". The match holds only while the registry link of that name points
    // at exactly this device's absolute path.
    if (key.startsWith(QLatin1String("virtual:"))) {
        const QFileInfo link(PortRegistryDir() + QLatin1Char('/') + key.mid(8));
        return link.isSymLink() && link.symLinkTarget() == device.absoluteFilePath();
    }
    // mid(4) strips "tty:", and only the file name is compared, so /dev/ttyS0 matches the key
    // tty:ttyS0.
    if (key.startsWith(QLatin1String("tty:")))
        return device.fileName() == key.mid(4);
    if (key.startsWith(QLatin1String("usb:"))) {
        // The USB device directory lies one (CDC-ACM) or two (bridge chips) levels above the
        // tty's device link.
        QString dir = QStringLiteral("/sys/class/tty/%1/device").arg(device.fileName());
        // Tries the device directory and up to two levels above it, and the first level with an
        // idVendor decides. Vendor and product are lowercased to match the lowercase hex that
        // enumeration writes into the key.
        for (int up = 0; up < 3; ++up, dir += QStringLiteral("/..")) {
            const QString vendor = ReadAttribute(dir, "idVendor");
            if (vendor.isEmpty())
                continue;
            const QString found =
                QStringLiteral("usb:%1:%2:%3")
                    .arg(vendor.toLower(), ReadAttribute(dir, "idProduct").toLower(),
                         ReadAttribute(dir, "serial"));
            return found == key;
        }
    }
    return false;
}

}  // namespace bp
