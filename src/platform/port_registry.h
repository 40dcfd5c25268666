// The virtual-port registry: a directory of named symbolic links to device nodes, where the
// simulator or any other provider of a virtual serial port makes it known to the port list.
#pragma once

#include <QString>
#include <vector>

namespace bp {

struct VirtualPort {
    QString name;        // the name shown in the port list, e.g. "USBSER900"
    QString devicePath;  // the device node the link points to, e.g. "/dev/pts/7"
};

// BOXPILOT_PORT_REGISTRY if set, else $XDG_RUNTIME_DIR/boxpilot/ports, else
// /tmp/boxpilot-<uid>/ports. The directory need not exist yet.
QString PortRegistryDir();

// A usable name is non-empty, at most 64 characters of letters, digits, '_', '-' and '.', and does
// not begin with '.'.
bool IsValidVirtualPortName(const QString& name);

// Creates or replaces the link `name` -> `devicePath` (atomically). False on an invalid name or a
// file-system error.
bool RegisterVirtualPort(const QString& name, const QString& devicePath);

// Removes the link; true when it is gone afterwards (also when it never existed).
bool UnregisterVirtualPort(const QString& name);

// Registered ports whose device node exists, sorted by name. Dangling links are skipped.
std::vector<VirtualPort> ListVirtualPorts();

}  // namespace bp
