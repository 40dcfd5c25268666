// boxpilotctl monitor and record: the live values decoded as the monitor window shows them, and
// a recording written by the same monitor tick and recorder as the program's.
#include "cli/cli.h"

#include "config/config_adapter.h"
#include "files/settings.h"
#include "monitor/monitor_model.h"
#include "station/tick_owner.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>

namespace bp::cli {

namespace {

// Set only by the SIGINT handler and cleared whenever an InterruptGuard is built. WaitUntil and
// the loops of both commands read it; being atomic, a store made in the handler is seen by the
// loop.
std::atomic<bool> gInterrupted{false};

// The handler only sets the flag, so the running loop decides where to stop and nothing else is
// done inside the signal context.
extern "C" void OnInterrupt(int) {
    gInterrupted = true;
}

// Ctrl+C ends the loop of the running command instead of the program.
class InterruptGuard {
public:
    // Clearing the flag first means a Ctrl+C that ended an earlier loop in the same process cannot
    // end this one at once.
    InterruptGuard() {
        gInterrupted = false;
        // Keeps whatever handler was installed before, so the destructor can put it back.
        previous_ = std::signal(SIGINT, OnInterrupt);
    }
    // Restores the earlier handler when the guard leaves scope, so Ctrl+C after the loop acts as
    // it did before the command.
    ~InterruptGuard() { std::signal(SIGINT, previous_); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    // The handler returned by std::signal when the guard was built.
    void (*previous_)(int) = SIG_DFL;
};

// Waits until `deadlineMs` of `timer`, waking early on Ctrl+C.
void WaitUntil(const QElapsedTimer& timer, qint64 deadlineMs) {
    // Sleeps in slices of at most 50 ms so Ctrl+C is noticed quickly. With a deadline of 250 and
    // 120 ms elapsed, it sleeps 50, 50 and then 30. A deadline already passed returns without
    // sleeping.
    while (!gInterrupted && timer.elapsed() < deadlineMs)
        QThread::msleep(
            static_cast<unsigned long>(std::min<qint64>(deadlineMs - timer.elapsed(), 50)));
}

// One object per reading: a sensors array in the order of v.sensors, four-entry button and LED
// arrays, the outputs and pulse, and the identity. The "quill" key carries the sensor word's
// withPinole flag.
QJsonObject ValuesJson(const LiveValues& v, const MonitorIdentity& id) {
    QJsonArray sensors;
    for (const LiveSensor& s : v.sensors)
        sensors.append(
            QJsonObject{{QStringLiteral("raw"), s.raw},
                        {QStringLiteral("rawDisplay"), RawDisplay(s.raw)},
                        {QStringLiteral("calibrated"), s.calibrated},
                        {QStringLiteral("display"), CalibratedDisplay(s.calibrated, s.word.kind)},
                        {QStringLiteral("unit"), UnitText(s.word)},
                        {QStringLiteral("quill"), s.word.withPinole}});
    QJsonArray buttons, leds;
    // The fixed count of four indexes buttonPressed and led directly, so both arrays must hold at
    // least four entries.
    for (int k = 0; k < 4; ++k) {
        buttons.append(v.control.buttonPressed[std::size_t(k)]);
        leds.append(v.outputs.led[std::size_t(k)]);
    }
    return QJsonObject{{QStringLiteral("sensors"), sensors},
                       {QStringLiteral("buttons"), buttons},
                       {QStringLiteral("leds"), leds},
                       {QStringLiteral("serviceRequest1"), v.outputs.serviceRequest1},
                       {QStringLiteral("serviceRequest2"), v.outputs.serviceRequest2},
                       {QStringLiteral("cyclePulse"), v.control.cyclePulse},
                       {QStringLiteral("sensorGroup"), v.control.sensorGroup2 ? 2 : 1},
                       {QStringLiteral("cyclesTotal"), v.cyclesTotal},
                       {QStringLiteral("adapterId"), id.adapterId},
                       {QStringLiteral("adapterRomId"), id.adapterRomId},
                       {QStringLiteral("electronicId"), id.electronicId},
                       {QStringLiteral("electronicRomId"), id.electronicRomId}};
}

// In JSON mode each reading is one compact object on its own line, so --watch yields one object
// per line. Text mode writes an identity line, one line per sensor numbered from 1, and one status
// line.
void PrintValues(CliContext& ctx, const LiveValues& v, const MonitorIdentity& id) {
    if (ctx.json) {
        ctx.out << QJsonDocument(ValuesJson(v, id)).toJson(QJsonDocument::Compact) << Qt::endl;
        return;
    }
    ctx.out << "adapter " << id.adapterId << " (ROM " << id.adapterRomId << "), electronics "
            << id.electronicId << " (ROM " << id.electronicRomId << "), cycles " << v.cyclesTotal
            << "\n";
    for (int s = 0; s < kSensorCount; ++s) {
        const LiveSensor& sensor = v.sensors[std::size_t(s)];
        ctx.out << "sensor " << s + 1 << ": raw " << RawDisplay(sensor.raw) << ", calibrated "
                << CalibratedDisplay(sensor.calibrated, sensor.word.kind) << ' '
                << UnitText(sensor.word) << (sensor.word.withPinole ? " (quill)" : "") << "\n";
    }
    ctx.out << "buttons";
    for (bool pressed : v.control.buttonPressed)
        ctx.out << ' ' << (pressed ? 1 : 0);
    ctx.out << ", LEDs";
    for (int led : v.outputs.led)
        ctx.out << ' ' << led;
    ctx.out << ", service requests " << v.outputs.serviceRequest1 << ' '
            << v.outputs.serviceRequest2 << ", pulse " << (v.control.cyclePulse ? 1 : 0)
            << ", sensor group " << (v.control.sensorGroup2 ? 2 : 1) << Qt::endl;
}

// Reads the image once; the exit code of a failure, else kExitOk.
int ReadOnce(CliContext& ctx, AdapterImage& image) {
    // OpenCliPort fails with kExitNoPort before anything is read. The port is closed again after
    // the read whether or not it succeeded.
    if (!OpenCliPort(ctx))
        return kExitNoPort;
    const int r = ReadImage(*ctx.port, image);
    ClosePort(*ctx.port);
    if (r == kImageOk)
        return kExitOk;
    // A space puts the adapter's command line back in step after a broken read.
    if (OpenPort(*ctx.port) == 1) {
        SendCommand(*ctx.port, QStringLiteral(" "), kResyncTimeoutMs, 1);
        ClosePort(*ctx.port);
    }
    ctx.err << "boxpilotctl: the image could not be read (" << r << ")" << Qt::endl;
    // A timeout maps to kExitTimeout and a closed port to kExitNoPort; every other image error
    // counts as corrupt.
    return r == kImageTimeout ? kExitTimeout : r == kImagePortClosed ? kExitNoPort : kExitCorrupt;
}

}  // namespace

// Accepts only --watch. Without it, one reading is printed and a failed read's exit code is
// returned. With it, readings repeat each kMonitorTickMs until Ctrl+C.
int RunMonitor(const QStringList& args, CliContext& ctx) {
    bool watch = false;
    for (const QString& a : args) {
        if (a == QLatin1String("--watch")) {
            watch = true;
        } else {
            ctx.err << "boxpilotctl: monitor takes only --watch" << Qt::endl;
            return kExitUsage;
        }
    }
    InterruptGuard guard;
    QElapsedTimer timer;
    timer.start();
    // Deadlines are counted from the start instead of from the end of each read, so ticks stay on
    // a fixed grid. A read that overruns makes the next wait return at once.
    qint64 next = 0;
    do {
        AdapterImage image;
        const int code = ReadOnce(ctx, image);
        if (code != kExitOk && !watch)
            return code;
        // In watch mode a failed read prints nothing but the error and polling goes on. The
        // command then still ends with kExitOk.
        if (code == kExitOk)
            PrintValues(ctx, DecodeLiveValues(image), DecodeIdentity(image));
        next += kMonitorTickMs;
        if (watch)
            WaitUntil(timer, next);
    } while (watch && !gInterrupted);
    return kExitOk;
}

// Parses -o, --seconds and --max-size, reads the adapter's configuration, and drives a
// MonitorModel's ticks into its recorder. It stops on Ctrl+C, on the tick count, or when the
// recorder stops by itself.
int RunRecord(const QStringList& args, CliContext& ctx) {
    QString path;
    // -1 means no time limit. maxSize is the logfile limit in MB, which defaults to 1.
    int seconds = -1;
    int maxSize = 1;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == QLatin1String("-o") && i + 1 < args.size())
            path = args[++i];
        else if (a == QLatin1String("--seconds") && i + 1 < args.size())
            seconds = args[++i].toInt(&ok);
        else if (a == QLatin1String("--max-size") && i + 1 < args.size())
            maxSize = args[++i].toInt(&ok);
        else
            ok = false;
        // Checked after every option. So "--seconds 0", a negative or non-numeric value, an
        // unknown word or an option with no value after it all give the usage line.
        if (!ok || seconds < -1 || seconds == 0 || maxSize <= 0) {
            ctx.err << "boxpilotctl: record -o FILE.csv [--seconds N] [--max-size MB]" << Qt::endl;
            return kExitUsage;
        }
    }
    if (path.isEmpty()) {
        ctx.err << "boxpilotctl: record needs -o FILE.csv" << Qt::endl;
        return kExitUsage;
    }
    // Opening and closing at once only proves the port can be opened before the configuration read
    // uses it.
    if (!OpenCliPort(ctx))
        return kExitNoPort;
    ClosePort(*ctx.port);

    // The header names the adapter as its configuration reads now.
    AdapterImage image;
    AdapterConfiguration config;
    // Fills both image and config, which the model then takes as the recording's header.
    if (ReadConfigurationFromAdapter(*ctx.port, image, config) != 1) {
        ctx.err << "boxpilotctl: the adapter's configuration could not be read" << Qt::endl;
        return kExitTimeout;
    }
    // The recorder takes its size limit from a settings file. A throwaway file in a temporary
    // directory carries --max-size without touching the program's own settings, and it is removed
    // with the directory when the function returns.
    QTemporaryDir scratch;
    SettingsFile settings(scratch.filePath(QStringLiteral("record.ini")));
    settings.writeInt(QStringLiteral("Logfile"), QStringLiteral("MaxSize"), maxSize);
    AdapterStatus status;
    TickOwner ticks(*ctx.port);
    // MonitorLinks refers to the port and the locals above, so the model must not outlive them;
    // here they all share one scope.
    MonitorModel model(MonitorLinks{*ctx.port, status, image, config, ticks, settings, QString()});
    if (!model.startRecordingAt(path)) {
        ctx.err << "boxpilotctl: cannot create " << path << Qt::endl;
        return kExitFailed;
    }
    InterruptGuard guard;
    QElapsedTimer timer;
    timer.start();
    qint64 next = 0;
    // Tick counts stand in for time: --seconds 10 asks for 40 ticks, and -1 means unlimited.
    const qint64 ticksWanted = seconds > 0 ? qint64(seconds) * 4 : -1;
    qint64 done = 0;
    while (!gInterrupted && model.recorder().recording() &&
           (ticksWanted < 0 || done < ticksWanted)) {
        model.tick();
        ++done;
        next += kMonitorTickMs;
        WaitUntil(timer, next);
    }
    // Read before stopRecording, which ends the recording in any case. A recorder that already
    // stopped on its own is reported as having reached the size limit.
    const bool limit = !model.recorder().recording();
    // The record count is also taken before stopping, as the recorder reports it at the end of the
    // loop.
    const std::int32_t records = model.recorder().recordNumber();
    model.stopRecording();
    if (ctx.json) {
        ctx.out << QJsonDocument(
                       QJsonObject{{QStringLiteral("file"), QFileInfo(path).absoluteFilePath()},
                                   {QStringLiteral("ticks"), done},
                                   {QStringLiteral("records"), records},
                                   {QStringLiteral("sizeLimitReached"), limit}})
                       .toJson(QJsonDocument::Compact)
                << Qt::endl;
    } else {
        ctx.out << "recorded " << records << " ticks into " << path
                << (limit ? " (size limit reached)" : "") << Qt::endl;
    }
    return kExitOk;
}

}  // namespace bp::cli
