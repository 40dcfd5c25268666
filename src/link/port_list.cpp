/*
 * Gives each serial device a COM number that is kept under the device's key in a text file of
 * "<number> <key>" lines. ListSerialPorts reads that file with ParseComNumbers and passes the
 * enumerated devices to BuildPortList, which gives a number to each key not yet known. When the
 * map grew, the file is rewritten with FormatComNumbers. ResolveComPort and ResolveComPortCached
 * search the resulting list for a number; the cached form skips the enumeration while the
 * remembered path still matches its key.
 */
#include "link/port_list.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <algorithm>
#include <set>

namespace bp {

QString ComNumbersFile() {
    // An empty variable counts as unset, so the default location is used.
    const QString own = qEnvironmentVariable("BOXPILOT_COM_NUMBERS");
    if (!own.isEmpty())
        return own;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/BoxPilot/ComNumbers.txt");
}

ComNumbers ParseComNumbers(const QByteArray& text) {
    ComNumbers numbers;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        const qsizetype space = line.indexOf(' ');
        // The line is already trimmed, so `space <= 0` drops lines that have no space; a number
        // with no key after it cannot be read.
        if (line.isEmpty() || line.startsWith('#') || space <= 0)
            continue;
        bool ok = false;
        const int nr = line.left(space).toInt(&ok);
        const QString key = QString::fromUtf8(line.mid(space + 1).trimmed());
        // For "5 usb-abc" this maps "usb-abc" to 5. A key listed twice keeps the number of its
        // later line.
        if (ok && nr > 0 && !key.isEmpty())
            numbers[key] = nr;
    }
    return numbers;
}

QByteArray FormatComNumbers(const ComNumbers& numbers) {
    QByteArray text = "# COM numbers of serial devices: <number> <device key>\n";
    // std::map iterates in key order, so the file comes out sorted by key, not by number.
    for (const auto& [key, nr] : numbers)
        text += QByteArray::number(nr) + ' ' + key.toUtf8() + '\n';
    return text;
}

PortList BuildPortList(const std::vector<SerialDevice>& devices, ComNumbers& numbers,
                       bool* changed) {
    // Numbers of devices that are absent now are also taken, so a new device never gets the number
    // of an unplugged one.
    std::set<std::int32_t> taken;
    for (const auto& entry : numbers)
        taken.insert(entry.second);
    bool grew = false;
    PortList list;
    for (const SerialDevice& d : devices) {
        auto known = numbers.find(d.key);
        std::int32_t nr = 0;
        if (known != numbers.end()) {
            nr = known->second;
        } else {
            // Example: taken {3, 4} and preferredNr 4, which is taken, so the search starts at 3
            // and stops at 5. A preferredNr of 0 also starts at 3.
            nr = d.preferredNr > 0 && !taken.count(d.preferredNr) ? d.preferredNr
                                                                  : kFirstFreeComNumber;
            while (taken.count(nr))
                ++nr;
            numbers[d.key] = nr;
            taken.insert(nr);
            grew = true;
        }
        // An entry of the same name is overwritten where it stands, so it takes the later device's
        // number, path and key.
        auto same = std::find_if(list.begin(), list.end(),
                                 [&](const PortEntry& e) { return e.name == d.name; });
        if (same != list.end())
            *same = {d.name, nr, d.devicePath, d.key};
        else
            list.push_back({d.name, nr, d.devicePath, d.key});
    }
    // The sort is stable, so entries with equal numbers keep their enumeration order.
    std::stable_sort(list.begin(), list.end(),
                     [](const PortEntry& a, const PortEntry& b) { return a.nr < b.nr; });
    if (changed)
        *changed = grew;
    return list;
}

PortList ListSerialPorts(const QString& numbersFile) {
    ComNumbers numbers;
    QFile in(numbersFile);
    if (in.open(QIODevice::ReadOnly))
        numbers = ParseComNumbers(in.readAll());
    bool changed = false;
    PortList list = BuildPortList(EnumerateSerialDevices(), numbers, &changed);
    if (changed) {
        // Numbers are only remembered when the file can be written; the list is right anyway.
        QDir().mkpath(QFileInfo(numbersFile).absolutePath());
        QSaveFile out(numbersFile);
        if (out.open(QIODevice::WriteOnly)) {
            out.write(FormatComNumbers(numbers));
            out.commit();
        }
    }
    return list;
}

QString ResolveComPort(std::int32_t nr, const QString& numbersFile) {
    for (const PortEntry& e : ListSerialPorts(numbersFile))
        if (e.nr == nr)
            return e.devicePath;
    return {};
}

QString ResolveComPortCached(std::int32_t nr, ResolvedPort& cache, bool* fromCache,
                             const QString& numbersFile) {
    if (fromCache)
        *fromCache = false;
    // The cache answers only for the same number and a non-empty path, and only while
    // DeviceMatchesKey accepts that path for the stored key.
    if (nr == cache.nr && !cache.devicePath.isEmpty() &&
        DeviceMatchesKey(cache.devicePath, cache.key)) {
        if (fromCache)
            *fromCache = true;
        return cache.devicePath;
    }
    // The cache is cleared first, so a number that is not found leaves no stale path behind.
    cache = {};
    for (const PortEntry& e : ListSerialPorts(numbersFile))
        if (e.nr == nr) {
            cache = {nr, e.devicePath, e.key};
            return e.devicePath;
        }
    return {};
}

}  // namespace bp
