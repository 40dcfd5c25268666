// Start-up of the program to the main window shown, and the resident memory afterwards, with
// one simulated adapter on its line (the in-process simulator, or a virtual port when
// BOXPILOT_BENCH_PORT names its COM number). Prints one line per run for scripts/measure.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <cstdio>

#include "app/application.h"
#include "app/main_window.h"
#include "files/settings.h"
#include "link/clock.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"

namespace {

long ResidentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication qapp(argc, argv);
    const qint64 qtReady = clock.elapsed();

    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("Documents"));
    bp::StartOptions options;
    options.folders.appData = home.path() + QStringLiteral("/config/");
    options.folders.documents = home.path() + QStringLiteral("/Documents/");
    options.folders.executable = QStringLiteral(BOXPILOT_RUNTIME_DIR "/");
    options.installErrorReport = false;
    options.dfuProbe = [] { return false; };
    bp::SteadyClock steady;
    bp::sim::SimAdapter adapter(steady);
    const QByteArray port = qgetenv("BOXPILOT_BENCH_PORT");
    if (port.isEmpty()) {
        options.listPorts = [] { return bp::PortList{}; };
        options.lineFactory = [&] { return std::make_unique<bp::sim::SimulatedLine>(adapter); };
        options.resolveDevice = [](std::int32_t) { return QStringLiteral("USBSER900"); };
    } else {
        QDir().mkpath(options.folders.appData + QStringLiteral("BoxPilot"));
        bp::SettingsFile settings(options.folders.appData +
                                  QStringLiteral("BoxPilot/BoxPilot.ini"));
        settings.write(QStringLiteral("VirtCom"), QStringLiteral("Nr"), QString::fromLatin1(port));
        for (const auto& [key, value] : {std::pair{"Baudrate", "115200"},
                                         {"Databits", "8"},
                                         {"Parity", "0"},
                                         {"Stopbits", "1"},
                                         {"Handshake", "0"}})
            settings.write(QStringLiteral("VirtCom"), QLatin1String(key), QLatin1String(value));
    }

    bp::Application app;
    if (!app.start(options))
        return 1;
    QWidget* main = app.mainWindow();
    while (!main->windowHandle() || !main->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 shown = clock.elapsed();
    // A few supervision periods, then the memory the running program holds.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    std::printf("startup_ms=%lld qt_ms=%lld rss_kib=%ld connection=%d\n",
                static_cast<long long>(shown), static_cast<long long>(qtReady), ResidentKiB(),
                app.station().status.connection);
    return 0;
}
