#include "platform/port_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace bp {

QString PortRegistryDir() {
    const QString own = qEnvironmentVariable("BOXPILOT_PORT_REGISTRY");
    if (!own.isEmpty())
        return own;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return runtime + QStringLiteral("/boxpilot/ports");
    return QStringLiteral("/tmp/boxpilot-%1/ports").arg(::getuid());
}

bool IsValidVirtualPortName(const QString& name) {
    if (name.isEmpty() || name.size() > 64 || name.startsWith(QLatin1Char('.')))
        return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_') ||
                                     c == QLatin1Char('-') || c == QLatin1Char('.'));
    });
}

namespace {

// The registry lives in a private directory: other users must not plant links to their devices
// (the /tmp fallback could have been made by someone else first).
bool OwnDirectory(const QString& dir) {
    struct stat st {};
    return ::stat(QFile::encodeName(dir).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid();
}

bool EnsureRegistryDir(const QString& dir) {
    if (!QFileInfo::exists(dir)) {
        if (!QDir().mkpath(dir))
            return false;
        ::chmod(QFile::encodeName(dir).constData(), 0700);
    }
    return OwnDirectory(dir);
}

}  // namespace

bool RegisterVirtualPort(const QString& name, const QString& devicePath) {
    if (!IsValidVirtualPortName(name) || devicePath.isEmpty())
        return false;
    const QString dir = PortRegistryDir();
    if (!EnsureRegistryDir(dir))
        return false;
    const QByteArray target = QFile::encodeName(devicePath);
    const QByteArray link = QFile::encodeName(dir + QLatin1Char('/') + name);
    const QByteArray temp =
        QFile::encodeName(dir + QStringLiteral("/.%1.%2").arg(name).arg(::getpid()));
    ::unlink(temp.constData());
    if (::symlink(target.constData(), temp.constData()) != 0)
        return false;
    // rename() replaces an earlier link of the same name in one step.
    if (std::rename(temp.constData(), link.constData()) != 0) {
        ::unlink(temp.constData());
        return false;
    }
    return true;
}

bool UnregisterVirtualPort(const QString& name) {
    if (!IsValidVirtualPortName(name))
        return false;
    const QByteArray link = QFile::encodeName(PortRegistryDir() + QLatin1Char('/') + name);
    return ::unlink(link.constData()) == 0 || errno == ENOENT;
}

std::vector<VirtualPort> ListVirtualPorts() {
    std::vector<VirtualPort> ports;
    if (!OwnDirectory(PortRegistryDir()))
        return ports;
    const QDir dir(PortRegistryDir());
    const QFileInfoList entries =
        dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.isSymLink() || !IsValidVirtualPortName(entry.fileName()))
            continue;
        if (!entry.exists())  // follows the link: false for a dangling one
            continue;
        ports.push_back({entry.fileName(), entry.symLinkTarget()});
    }
    return ports;
}

}  // namespace bp
