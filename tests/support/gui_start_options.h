// Start options for the program under test: its folders in a temporary home, the runtime tree of
// the build, the process's crash handlers left alone, no port to search for a TEDS box and no
// firmware-update device. A test adds its line and whatever it does differently.
#pragma once

#include <QDir>
#include <QString>

#include "app/application.h"

namespace bp::test {

inline StartOptions OfflineStartOptions(const QString& home) {
    QDir(home).mkpath(QStringLiteral("Documents"));
    StartOptions options;
    options.folders.appData = home + QStringLiteral("/.config/");
    options.folders.documents = home + QStringLiteral("/Documents/");
    options.folders.executable = QStringLiteral(BOXPILOT_RUNTIME_DIR "/");
    options.installErrorReport = false;
    options.listPorts = [] { return PortList{}; };
    options.dfuProbe = [] { return false; };
    return options;
}

}  // namespace bp::test
