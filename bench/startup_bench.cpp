// Start-up of the program to the main window shown, and the resident memory afterwards, with
// one simulated adapter on its line (the in-process simulator, or a virtual port when
// BOXPILOT_BENCH_PORT names its COM number). Prints one line per run for scripts/measure.
// `--monitor MINUTES` then opens the monitor as the user does, records, and prints the resident
// memory every minute and the processor time of this process over the run; `--trend` also shows
// the live trend panel meanwhile.
#include <sys/resource.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/application.h"
#include "app/main_window.h"
#include "files/settings.h"
#include "link/clock.h"
#include "monitor/monitor_window.h"
#include "sim/adapter_device.h"
#include "sim/simulated_line.h"
#include "station/window_ids.h"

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

// Processor time of the whole process (every thread), user and system.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The main window and every window laid over it, as the start-up created them.
int CountWindows(const bp::MainWindow& main) {
    int count = 1;
    for (int id = 1; id <= bp::kWindowCount; ++id)
        if (main.window(id))
            ++count;
    return count;
}

// Runs the event loop (waiting, not polling) for `ms`.
void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int Monitor(bp::Application& app, int minutes, bool trend) {
    bp::MainWindow& main = *app.mainWindow();
    bp::MonitorWindow& monitor = *app.monitor();
    main.openTool(bp::kToolMonitor);
    if (!monitor.isVisible() || !monitor.model().isOpen()) {
        std::printf("monitor did not open\n");
        return 1;
    }
    monitor.model().startRecording();
    if (!monitor.model().recorder().recording()) {
        std::printf("recording did not start\n");
        return 1;
    }
    if (trend)
        monitor.showTrend();
    long long ticks = 0;
    QObject::connect(&monitor.model(), &bp::MonitorModel::ticked, [&] { ++ticks; });
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = CpuSeconds();
    double cpuMinute = cpuStart;
    std::printf("minute=0 rss_kib=%ld\n", ResidentKiB());
    std::fflush(stdout);
    for (int minute = 1; minute <= minutes; ++minute) {
        Wait(int(minute * 60000 - wall.elapsed()));
        const double cpu = CpuSeconds();
        std::printf("minute=%d rss_kib=%ld cpu_pct=%.2f ticks=%lld recorded_bytes=%lld\n", minute,
                    ResidentKiB(), (cpu - cpuMinute) * 100 / 60, ticks,
                    static_cast<long long>(monitor.model().recorder().bytesWritten()));
        std::fflush(stdout);
        cpuMinute = cpu;
    }
    const double seconds = double(wall.elapsed()) / 1000;
    std::printf("monitor_cpu_pct=%.2f seconds=%.0f ticks=%lld connected=%d recording=%d\n",
                (CpuSeconds() - cpuStart) * 100 / seconds, seconds, ticks,
                monitor.model().connected() ? 1 : 0,
                monitor.model().recorder().recording() ? 1 : 0);
    monitor.model().stopRecording();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BoxPilot"));
    const qint64 qtReady = clock.elapsed();
    int minutes = 0;
    bool trend = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--monitor") == 0 && i + 1 < argc)
            minutes = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--trend") == 0)
            trend = true;
    }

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
    Wait(1500);
    std::printf("startup_ms=%lld qt_ms=%lld windows=%d rss_kib=%ld connection=%d\n",
                static_cast<long long>(shown), static_cast<long long>(qtReady),
                CountWindows(*app.mainWindow()), ResidentKiB(), app.station().status.connection);
    std::fflush(stdout);
    return minutes > 0 ? Monitor(app, minutes, trend) : 0;
}
