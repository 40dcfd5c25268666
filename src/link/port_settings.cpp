/*
 * Moves the six numeric port fields between an AdapterPort and the settings file, and builds and
 * reads the entries of the port choice list. Load and save both loop over one table that pairs
 * each key name with a member pointer, so the two stay in step. FillPortChoice formats the entries
 * and marks the entry of the current number. ApplyPortChoice parses the number back out of an
 * entry text and saves it under kPortChoiceSection.
 */
#include "link/port_settings.h"

#include "files/settings.h"

namespace bp {

namespace {

struct Key {
    const char* name;
    std::int32_t AdapterPort::*field;
};
// Adding a key here adds it to both loading and saving.
constexpr Key kPortKeys[] = {
    {"Nr", &AdapterPort::Nr},
    {"Baudrate", &AdapterPort::Baudrate},
    {"Parity", &AdapterPort::Parity},
    {"Databits", &AdapterPort::Databits},
    {"Stopbits", &AdapterPort::Stopbits},
    {"Handshake", &AdapterPort::Handshake},
};

}  // namespace

void LoadPortSettings(AdapterPort& port, const SettingsFile& settings) {
    for (const Key& k : kPortKeys)
        port.*k.field = settings.readInt(port.section, QString::fromLatin1(k.name), 0);
}

void SavePortSettings(const AdapterPort& port, const SettingsFile& settings) {
    for (const Key& k : kPortKeys)
        settings.writeInt(port.section, QString::fromLatin1(k.name), port.*k.field);
}

void LoadStartupPortSettings(AdapterPort& port, const SettingsFile& settings) {
    port.section = QString::fromLatin1(kPortChoiceSection);
    LoadPortSettings(port, settings);
    // A stored Nr of 0 means no port was ever chosen.
    if (port.Nr == 0)
        ApplyPortDefaults(port);
}

PortChoice FillPortChoice(const PortList& list, std::int32_t nr) {
    PortChoice choice;
    choice.replaceItems = !list.empty();
    for (const PortEntry& e : list) {
        // Only the first entry with the number is selected; a later entry with the same number is
        // listed but not marked.
        if (e.nr == nr && !choice.found) {
            choice.found = true;
            choice.selected = static_cast<int>(choice.items.size());
        }
        choice.items << QStringLiteral("  %1, %2").arg(e.nr).arg(e.name);
    }
    // The blank entry is appended when nothing matches, while `selected` stays -1.
    if (!choice.found)
        choice.items << QStringLiteral("   ");
    return choice;
}

PortChoice FillPortChoice(std::int32_t nr) {
    return FillPortChoice(ListSerialPorts(), nr);
}

bool IsUsbPortChoice(const QString& itemText) {
    const qsizetype comma = itemText.indexOf(QLatin1Char(','));
    if (comma < 0)
        return false;
    // For "  5, USBSER000" the text after the comma, with its spaces removed, is "USBSER000", so
    // the result is true.
    return itemText.mid(comma + 1).remove(QLatin1Char(' ')).startsWith(QLatin1String("USB"));
}

void ApplyPortChoice(AdapterPort& port, const QString& itemText, const SettingsFile& settings) {
    const QString text = itemText.trimmed();
    if (text.isEmpty())
        return;
    bool ok = false;
    // For "  5, USBSER000" the text before the comma is "5". The blank "   " entry trims to empty
    // and has already returned.
    const int nr = text.section(QLatin1Char(','), 0, 0).trimmed().toInt(&ok);
    if (!ok)
        return;
    port.Nr = nr;
    port.section = QString::fromLatin1(kPortChoiceSection);
    SavePortSettings(port, settings);
}

}  // namespace bp
