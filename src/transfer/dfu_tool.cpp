#include "transfer/dfu_tool.h"

#include "platform/port_registry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>

namespace bp {

namespace {

// A device count of exactly one or zero: the digit must not be the tail of a longer number.
bool HasCount(const QString& output, const char* text) {
    const QString needle = QString::fromLatin1(text);
    for (qsizetype at = output.indexOf(needle); at >= 0; at = output.indexOf(needle, at + 1)) {
        if (at == 0 || !output[at - 1].isDigit()) {
            return true;
        }
    }
    return false;
}

// Limits on the tool's runs when the caller does not give one: a check is quick, a transfer of a
// whole flash takes a minute or two.
constexpr int kCheckLimitMs = 60'000;
constexpr int kTransferLimitMs = 15 * 60'000;

}  // namespace

QString DfuToolPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/DfuSeCommand/DfuSeCommand");
}

QStringList DfuCheckArguments() {
    return {QStringLiteral("-c")};
}

QStringList DfuUploadArguments(const QString& file) {
    return {QStringLiteral("-c"),   QStringLiteral("--de"),
            QStringLiteral("0"),    QStringLiteral("--al"),
            QStringLiteral("0"),    QStringLiteral("-u"),
            QStringLiteral("--fn"), file};
}

QStringList DfuDownloadArguments(const QString& file) {
    return {QStringLiteral("-c"),   QStringLiteral("--de"),
            QStringLiteral("0"),    QStringLiteral("--al"),
            QStringLiteral("0"),    QStringLiteral("-d"),
            QStringLiteral("--v"),  QStringLiteral("--o"),
            QStringLiteral("--fn"), file};
}

QString DfuArgumentLine(const QStringList& arguments) {
    QStringList parts = arguments;
    const qsizetype fn = parts.indexOf(QStringLiteral("--fn"));
    if (fn >= 0 && fn + 1 < parts.size()) {
        parts[fn + 1] = QLatin1Char('"') + parts[fn + 1] + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(' '));
}

bool DfuOutputHasOneDevice(const QString& output) {
    return HasCount(output, kDfuOneDevice);
}

bool DfuOutputHasNoDevice(const QString& output) {
    return HasCount(output, kDfuNoDevice);
}

int RunDfuTool(const DfuToolRun& run, QString* output) {
    QProcess tool;
    tool.setProgram(run.program.isEmpty() ? DfuToolPath() : run.program);
    tool.setArguments(run.arguments);
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.setStandardInputFile(QProcess::nullDevice());
    tool.start(QIODevice::ReadOnly);
    QString collected;
    if (!tool.waitForStarted()) {
        if (output != nullptr) {
            output->clear();
        }
        return 0;
    }
    QDeadlineTimer limit =
        run.limitMs > 0 ? QDeadlineTimer(run.limitMs) : QDeadlineTimer(QDeadlineTimer::Forever);
    auto take = [&] {
        // Latin-1: every byte becomes one character, whatever the tool prints.
        collected += QString::fromLatin1(tool.readAllStandardOutput());
    };
    bool reported = false;
    while (tool.state() != QProcess::NotRunning && !limit.hasExpired()) {
        if (run.processEvents) {
            run.processEvents();
        }
        // Blocks until output arrives, the tool ends or the slice is over; never spins.
        tool.waitForReadyRead(run.processEvents ? 10 : 100);
        take();
        // The whole output is searched: a text split across two reads is still found.
        if (DfuOutputHasNoDevice(collected) || DfuOutputHasOneDevice(collected)) {
            reported = true;
            break;
        }
    }
    if (!reported) {
        take();
    }
    if (tool.state() != QProcess::NotRunning) {
        tool.terminate();
        if (!tool.waitForFinished(2000)) {
            tool.kill();
            tool.waitForFinished(2000);
        }
    }
    if (output != nullptr) {
        *output = collected;
    }
    return DfuOutputHasOneDevice(collected) ? 1 : 0;
}

int CheckDfuDevice(const QString& program) {
    return RunDfuTool({program, DfuCheckArguments(), {}, kCheckLimitMs});
}

int UploadFirmware(const QString& file, const std::function<void()>& processEvents,
                   const QString& program) {
    return RunDfuTool({program, DfuUploadArguments(file), processEvents, kTransferLimitMs});
}

int DownloadFirmware(const QString& file, const std::function<void()>& processEvents,
                     const QString& program) {
    return RunDfuTool({program, DfuDownloadArguments(file), processEvents, kTransferLimitMs});
}

QString DfuSimulationDir() {
    return PortRegistryDir() + QStringLiteral("/.dfu");
}

}  // namespace bp
