// The port's settings in the settings file and the port choice of the Preferences window (entry
// texts, selection, applying a choice).
#pragma once

#include "link/adapter_port.h"
#include "link/port_list.h"

#include <QString>
#include <QStringList>

namespace bp {

class SettingsFile;

// Section of the user's port choice.
inline constexpr const char* kPortChoiceSection = "VirtCom";

// Reads "Nr", "Baudrate", "Parity", "Databits", "Stopbits", "Handshake" from the record's
// section; missing or empty values read as 0.
void LoadPortSettings(AdapterPort& port, const SettingsFile& settings);
// Writes the six keys of the record into its section, as decimal text.
void SavePortSettings(const AdapterPort& port, const SettingsFile& settings);
// Start-up: section "VirtCom", load; the defaults when no port was ever chosen (Nr 0).
void LoadStartupPortSettings(AdapterPort& port, const SettingsFile& settings);

// The entries of the port choice list.
struct PortChoice {
    QStringList items;         // "  " + COM number + ", " + device name; "   " when nothing matches
    int selected = -1;         // index of the record's port in `items`, -1 for none
    bool found = false;        // the record's port is in the list (the operation's 1/0)
    bool replaceItems = true;  // false: the list was empty, keep the control's items and append
};
PortChoice FillPortChoice(const PortList& list, std::int32_t nr);
// The same over the ports present now (ListSerialPorts).
PortChoice FillPortChoice(std::int32_t nr);

// True when the device name behind the first "," of an entry begins with "USB" — only such
// entries are taken as the adapter's port.
bool IsUsbPortChoice(const QString& itemText);

// Takes the COM number in front of the first "," of an entry and stores it, with the record's line
// settings, as the user's port choice (section "VirtCom"). Does nothing for an empty entry or
// one without a number.
void ApplyPortChoice(AdapterPort& port, const QString& itemText, const SettingsFile& settings);

}  // namespace bp
