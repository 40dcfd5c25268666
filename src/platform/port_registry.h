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

// Whether `dir` is a directory only this user can change: not a symbolic link, owned by this
// user, writable by nobody else; and its parent, not a symbolic link either, owned by this user
// or by root and, when others may write into it, sticky (as /tmp is), so nobody can swap `dir`.
// Empty when it is; otherwise a message saying what is wrong.
QString PrivateDirectoryProblem(const QString& dir);

// Creates the registry (and its parent, mode 0700) when missing and checks it as above. Empty
// when it can be used; otherwise a message naming the directory and what is wrong.
QString PreparePortRegistry();

// Creates or replaces the link `name` -> `devicePath` (atomically) in the checked registry. False
// on an invalid name, a registry that fails the check (`problem` says why) or a file-system error.
bool RegisterVirtualPort(const QString& name, const QString& devicePath,
                         QString* problem = nullptr);

// Removes the link; true when it is gone afterwards (also when it never existed).
bool UnregisterVirtualPort(const QString& name);

// Registered ports whose device node exists, sorted by name. Dangling links are skipped; a
// registry that fails the check lists nothing (`problem` says why).
std::vector<VirtualPort> ListVirtualPorts(QString* problem = nullptr);

}  // namespace bp
