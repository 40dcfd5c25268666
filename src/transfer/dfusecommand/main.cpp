// DfuSeCommand: the firmware tool beside the program. Takes the three argument lines of the
// firmware update, carries them out with dfu-util on an STM32 DfuSe device (or on a simulated
// adapter in DFU mode) and prints the device count only when the operation has ended, so that
// the program's early stop on that text never cuts an operation short.

#include "platform/port_registry.h"
#include "transfer/dfu_tool.h"
#include "transfer/dfu_util.h"
#include "transfer/dfuse_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using namespace bp;

enum class Operation { Check, Upload, Download };

void Out(const QString& text) {
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

void Err(const QString& text) {
    std::fputs(qPrintable(QStringLiteral("DfuSeCommand: ") + text + QLatin1Char('\n')), stderr);
}

void ReportCount(int devices) {
    Out(QStringLiteral("%1 Device(s) found").arg(devices));
}

bool WriteAtomically(const QString& path, const QByteArray& data) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        Err(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

bool ReadFile(const QString& path, QByteArray& data) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Err(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
        return false;
    }
    data = f.readAll();
    return true;
}

// ---- simulated devices: the firmware stores a simulated adapter keeps while in DFU mode ----

int Simulated(Operation op, const QString& file) {
    const QStringList stores =
        QDir(DfuSimulationDir()).entryList({QStringLiteral("*.dfu")}, QDir::Files, QDir::Name);
    if (op == Operation::Check || stores.size() != 1) {
        ReportCount(static_cast<int>(stores.size()));
        return stores.size() == 1 ? 0 : 1;
    }
    const QString store = DfuSimulationDir() + QLatin1Char('/') + stores.front();
    QByteArray data;
    DfuSeImage image;
    if (op == Operation::Upload) {
        if (!ReadFile(store, data) || !WriteAtomically(file, data)) {
            return 1;
        }
    } else {
        if (!ReadFile(file, data)) {
            return 1;
        }
        if (!ParseDfuSeFile(data, image)) {
            Err(QStringLiteral("%1 is not a valid DfuSe file").arg(file));
            return 1;
        }
        QByteArray back;
        if (!WriteAtomically(store, data) || !ReadFile(store, back) || back != data) {
            Err(QStringLiteral("verification failed"));
            return 1;
        }
    }
    ReportCount(1);
    return 0;
}

// ---- real devices through dfu-util ----

bool RunDfuUtil(const QStringList& args, QString* output) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dfu-util"));
    if (program.isEmpty()) {
        // On standard output too: the program names the missing package to the user.
        Out(QLatin1String(kDfuUtilMissing) + QStringLiteral(" (Debian package dfu-util)"));
        Err(QLatin1String(kDfuUtilMissing));
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted() || !p.waitForFinished(-1)) {
        Err(QStringLiteral("dfu-util did not run"));
        return false;
    }
    const QString text = QString::fromLocal8Bit(p.readAll());
    if (output != nullptr) {
        *output = text;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        Err(QStringLiteral("dfu-util %1 failed:\n%2").arg(args.join(QLatin1Char(' ')), text));
        return false;
    }
    return true;
}

// Reads the device's flash into `raw` (one element at the layout's start).
bool UploadElement(const DfuUtilEntry& device, const FlashLayout& layout, const QString& dir,
                   QByteArray& raw) {
    const QString bin = dir + QStringLiteral("/upload.bin");
    const QStringList args = {
        QStringLiteral("-d"),
        device.vidPid,
        QStringLiteral("-a"),
        QStringLiteral("0"),
        QStringLiteral("-s"),
        QStringLiteral("0x%1:%2").arg(layout.start, 8, 16, QLatin1Char('0')).arg(layout.size),
        QStringLiteral("-U"),
        bin};
    return RunDfuUtil(args, nullptr) && ReadFile(bin, raw);
}

int Real(Operation op, const QString& file) {
    QString list;
    if (!RunDfuUtil({QStringLiteral("-l")}, &list)) {
        ReportCount(0);  // no tool, no device it could reach
        return 1;
    }
    const std::vector<DfuUtilEntry> entries = ParseDfuUtilList(list);
    const int devices = CountDfuDevices(entries);
    if (op == Operation::Check || devices != 1) {
        ReportCount(devices);
        return devices == 1 ? 0 : 1;
    }
    const DfuUtilEntry* flash = nullptr;
    for (const DfuUtilEntry& e : entries) {
        if (e.alt == 0) {
            flash = &e;
        }
    }
    if (flash == nullptr) {
        Err(QStringLiteral("the device has no alternate setting 0"));
        return 1;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        Err(QStringLiteral("no temporary folder"));
        return 1;
    }
    if (op == Operation::Upload) {
        const auto layout = ParseDfuSeLayout(flash->name);
        if (!layout) {
            Err(QStringLiteral("unknown memory layout '%1'").arg(flash->name));
            return 1;
        }
        QByteArray raw;
        if (!UploadElement(*flash, *layout, work.path(), raw)) {
            return 1;
        }
        DfuSeImage image;
        const QStringList ids = flash->vidPid.split(QLatin1Char(':'));
        image.vendorId = static_cast<std::uint16_t>(ids[0].toUInt(nullptr, 16));
        image.productId = static_cast<std::uint16_t>(ids[1].toUInt(nullptr, 16));
        image.elements.push_back({layout->start, raw});
        if (!WriteAtomically(file, BuildDfuSeFile(image))) {
            return 1;
        }
        ReportCount(1);
        return 0;
    }
    QByteArray data;
    DfuSeImage image;
    if (!ReadFile(file, data) || !ParseDfuSeFile(data, image) || image.elements.empty()) {
        Err(QStringLiteral("%1 is not a valid DfuSe file").arg(file));
        return 1;
    }
    if (!RunDfuUtil({QStringLiteral("-d"), flash->vidPid, QStringLiteral("-a"), QStringLiteral("0"),
                     QStringLiteral("-D"), file},
                    nullptr)) {
        return 1;
    }
    // Verify: read every element back and compare.
    for (const DfuSeElement& e : image.elements) {
        QByteArray back;
        if (!UploadElement(*flash, {e.address, static_cast<std::uint32_t>(e.data.size())},
                           work.path(), back) ||
            back != e.data) {
            Err(QStringLiteral("verification failed at 0x%1")
                    .arg(e.address, 8, 16, QLatin1Char('0')));
            return 1;
        }
    }
    ReportCount(1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    Operation op = Operation::Check;
    QString file;
    if (args == DfuCheckArguments()) {
        op = Operation::Check;
    } else if (args.size() == 8 && args == DfuUploadArguments(args.last())) {
        op = Operation::Upload;
        file = args.last();
    } else if (args.size() == 10 && args == DfuDownloadArguments(args.last())) {
        op = Operation::Download;
        file = args.last();
    } else {
        Err(
            QStringLiteral("usage:\n  DfuSeCommand -c\n"
                           "  DfuSeCommand -c --de 0 --al 0 -u --fn FILE\n"
                           "  DfuSeCommand -c --de 0 --al 0 -d --v --o --fn FILE"));
        return 2;
    }
    if (op != Operation::Check && file.isEmpty()) {
        Err(QStringLiteral("no file"));
        return 2;
    }
    // A simulated adapter in DFU mode stands in for the real device only when asked for
    // explicitly (BOXPILOT_DFU_SIMULATION=1, set where the simulator is run): a firmware store
    // merely lying in the registry never diverts the engineer's firmware. Its folder must be
    // this user's alone, or another user could hand out or receive firmware.
    if (qgetenv("BOXPILOT_DFU_SIMULATION") != "1")
        return Real(op, file);
    if (QFileInfo::exists(DfuSimulationDir())) {
        if (const QString problem = PrivateDirectoryProblem(DfuSimulationDir());
            !problem.isEmpty()) {
            Err(QStringLiteral("simulated firmware store refused: ") + problem);
            return 1;
        }
    }
    return Simulated(op, file);
}
