/*
 * Implements the config, cal, project and maintenance subcommands. Each one parses its verb and
 * arguments, checks that a port record exists, reads or writes the adapter through the transfer
 * sequences, and prints the result either as aligned text or as indented JSON. Writes and project
 * downloads first read the configuration into a fresh Models set, because the sequences build on
 * the image and configuration that this read refreshes. Every failure goes through report, which
 * turns a TransferResult into one message on io.err and one domain exit code. When an adapter read
 * fails, the port is opened once more to tell a port that cannot be opened apart from an adapter
 * that answered wrongly.
 */
#include "cli/cmd_domain.h"

#include "calibration/calibration_adapter.h"
#include "config/config_adapter.h"
#include "files/file_tools.h"
#include "link/adapter_port.h"
#include "link/exchange.h"
#include "maintenance/maintenance_adapter.h"
#include "transfer/data_file_check.h"
#include "transfer/project_file.h"
#include "transfer/transfers.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace bp::cli {

namespace {

// ---------------------------------------------------------------- text and JSON of the records

const char* const kColorNames[] = {"none", "red", "green", "blue", "yellow"};
// Indexed by sensor type 0 to 3; typeName checks that range before indexing.
const char* const kTypeNames[] = {"none", "pressure", "way", "temperature"};

// A code outside 0..kColorMax is printed as "code N" instead of being used as an index, so 7 gives
// "code 7".
QString colorName(std::int32_t code) {
    return code >= 0 && code <= kColorMax ? QString::fromLatin1(kColorNames[code])
                                          : QStringLiteral("code %1").arg(code);
}
QString typeName(std::int32_t type) {
    return type >= 0 && type <= 3 ? QString::fromLatin1(kTypeNames[type])
                                  : QStringLiteral("type %1").arg(type);
}
// Converts millivolts to volts with the given decimals: 2500 gives "2.500 V" with 3 decimals and
// "2.5 V" with 1.
QString volts(std::int32_t millivolts, int decimals) {
    return QString::number(millivolts / 1000.0, 'f', decimals) + QStringLiteral(" V");
}
// Physical values: mbar as stored, way and temperature in tenths.
QString physical(std::int32_t type, std::int32_t value) {
    // Way and temperature are stored in tenths, so a way value of 125 prints as "12.5 mm".
    // Pressure is printed unscaled, and an unknown type prints the bare number with no unit.
    switch (type) {
        case kSensorPressure:
            return QString::number(value) + QStringLiteral(" mbar");
        case kSensorWay:
            return QString::number(value / 10.0, 'f', 1) + QStringLiteral(" mm");
        case kSensorTemperature:
            return QString::number(value / 10.0, 'f', 1) + QStringLiteral(" degC");
        default:
            return QString::number(value);
    }
}

// Emits the four slots in order, with Color as its raw code rather than its name.
QJsonArray switchesJson(const std::array<SwitchConfig, 4>& e) {
    QJsonArray a;
    for (const SwitchConfig& s : e) {
        a.append(QJsonObject{{"Available", s.Available}, {"Color", s.Color}});
    }
    return a;
}

// Only the key of the counter itself varies by group, which is why the caller passes it in.
QJsonObject counterJson(const CounterProps& c, const char* counterKey) {
    return {{"ActualCycles", c.ActualCycles},
            {QLatin1String(counterKey), c.Counter},
            {"MaxCycles", c.MaxCycles},
            {"LastDate", c.LastDate},
            {"Signature", c.Signature}};
}

QJsonObject configurationJson(const AdapterConfiguration& c) {
    QJsonArray sensors;
    for (const SensorRecord& s : c.Sensors) {
        sensors.append(QJsonObject{{"Type", s.Type},
                                   {"OutputMin", s.OutputMin},
                                   {"OutputMax", s.OutputMax},
                                   {"InputMin", s.InputMin},
                                   {"InputMax", s.InputMax},
                                   {"ErrorMin", s.ErrorMin},
                                   {"ErrorMax", s.ErrorMax},
                                   {"WithGrid", s.WithGrid},
                                   {"GridPointsCount", s.GridPointsCount},
                                   {"WithPinole", s.WithPinole}});
    }
    const auto& p = c.AdapterProps;
    QJsonObject json{
        {"Buttons", switchesJson(c.Buttons)},
        {"Leds", switchesJson(c.Leds)},
        {"Pinole", QJsonObject{{"AppendSensor", c.Pinole.AppendSensor},
                               {"LevelLower", c.Pinole.LevelLower},
                               {"LevelUpper", c.Pinole.LevelUpper}}},
        {"Sensors", sensors},
        {"AdapterProps", QJsonObject{{"ElectronicFirmware", p.ElectronicFirmware},
                                     {"ElectronicProductionDate", p.ElectronicProductionDate},
                                     {"ElectronicID", p.ElectronicID},
                                     {"ElectronicROMID", p.ElectronicROMID},
                                     {"AdapterProductionDate", p.AdapterProductionDate},
                                     {"AdapterID", p.AdapterID},
                                     {"AdapterROMID", p.AdapterROMID},
                                     {"AdapterCyclesTotal", p.AdapterCyclesTotal},
                                     {"AdapterSignature", p.AdapterSignature},
                                     {"AdapterDevice", p.AdapterDevice},
                                     {"AdapterType", p.AdapterType}}}};
    // Each group's JSON key, its counter key and the pointer-to-member that picks which
    // CounterProps of c to serialise all come from kCounterGroups, so this loop writes one object
    // per table entry.
    for (const CounterGroupLayout& g : kCounterGroups)
        json.insert(QLatin1String(g.confGroup), counterJson(c.*g.props, g.countKey));
    return json;
}

QJsonObject calibrationJson(const CalibrationData& d) {
    QJsonArray sensors;
    for (const SensorRecord& s : d.Sensors) {
        QJsonArray points;
        // Emits only the first GridPointsCount points, capped at kGridPointCount so the index
        // stays within GridPoints.
        for (int j = 0; j < s.GridPointsCount && j < kGridPointCount; ++j) {
            points.append(QJsonObject{{"RealValue", s.GridPoints[j].RealValue},
                                      {"ScaleValue", s.GridPoints[j].ScaleValue}});
        }
        sensors.append(QJsonObject{{"Type", s.Type},
                                   {"Flags", s.Flags},
                                   {"WithGrid", s.WithGrid},
                                   {"GridPointsCount", s.GridPointsCount},
                                   {"GridPoints", points}});
    }
    return {{"Sensors", sensors},       {"ActualCycles", d.ActualCycles},
            {"MaxCycles", d.MaxCycles}, {"CalibCounter", d.CalibCounter},
            {"LastDate", d.LastDate},   {"Signature", d.Signature}};
}

QJsonObject groupJson(const MaintenanceGroup& g) {
    return {{"actualCycles", g.actualCycles},
            {"limit", g.limit},
            {"count", g.count},
            {"lastDate", g.lastDate},
            {"signature", g.signature}};
}

QJsonObject maintenanceJson(const MaintenanceData& m) {
    return {{"firmware", m.firmware},
            {"electronicsProductionDate", m.electronicsProductionDate},
            {"electronicsId", m.electronicsId},
            {"electronicsRomId", m.electronicsRomId},
            {"adapterProductionDate", m.adapterProductionDate},
            {"adapterId", m.adapterId},
            {"adapterRomId", m.adapterRomId},
            {"adapterCyclesTotal", m.adapterCyclesTotal},
            {"adapterSignature", m.adapterSignature},
            {"deviceNumber", m.deviceNumber},
            {"seals", groupJson(m.seals)},
            {"calibration", groupJson(m.calibration)},
            {"valves", groupJson(m.valves)}};
}

void printJson(QTextStream& out, const QJsonObject& o) {
    out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Indented));
}

// With count 3, actual 120 and max 500, this gives "<what> 3, cycles since 120 of 500, last <date>
// by -", where an empty signature shows as "-". The two-string arg fills %5 and %6 in one pass, so
// a "%" inside the date is never taken as a placeholder.
QString counterLine(const char* what, std::int32_t count, std::int32_t actual, std::int32_t max,
                    const QString& date, const QString& signature) {
    return QStringLiteral("%1 %2, cycles since %3 of %4, last %5 by %6\n")
        .arg(QLatin1String(what))
        .arg(count)
        .arg(actual)
        .arg(max)
        .arg(date, signature.isEmpty() ? QStringLiteral("-") : signature);
}

void printConfiguration(QTextStream& out, const AdapterConfiguration& c) {
    const auto& p = c.AdapterProps;
    out << "Adapter ID:        " << p.AdapterID << "  (ROM " << p.AdapterROMID << ", produced "
        << p.AdapterProductionDate << ", signature " << p.AdapterSignature << ")\n";
    out << "Adapter kind:      device " << p.AdapterDevice << ", type " << p.AdapterType
        << ", cycles total " << p.AdapterCyclesTotal << "\n";
    out << "Electronics ID:    " << p.ElectronicID << "  (ROM " << p.ElectronicROMID
        << ", produced " << p.ElectronicProductionDate << ")\n";
    out << "Firmware:          " << p.ElectronicFirmware << "\n";
    // Numbers the slots from 1, for example "1 red, 2 not fitted". A slot with Available 0 shows
    // "not fitted" whatever its colour code.
    const auto elements = [&out](const char* what, const std::array<SwitchConfig, 4>& e) {
        out << what;
        for (std::size_t i = 0; i < e.size(); ++i) {
            out << (i == 0 ? "" : ", ") << (i + 1) << " "
                << (e[i].Available != 0 ? colorName(e[i].Color) : QStringLiteral("not fitted"));
        }
        out << "\n";
    };
    elements("Buttons:           ", c.Buttons);
    elements("LEDs:              ", c.Leds);
    // AppendSensor 0 means no sensor is attached. Any other value is printed as the sensor number
    // it stores.
    out << "Quill output:      "
        << (c.Pinole.AppendSensor == 0 ? QStringLiteral("no sensor")
                                       : QStringLiteral("sensor %1").arg(c.Pinole.AppendSensor))
        << ", switching " << volts(c.Pinole.LevelLower, 3) << " / " << volts(c.Pinole.LevelUpper, 3)
        << "\n";
    for (int k = 0; k < kSensorCount; ++k) {
        const SensorRecord& s = c.Sensors[k];
        out << "Sensor " << (k + 1) << ":          " << typeName(s.Type);
        // A sensor of type none gets only its type name. Ranges, grid and quill flags are printed
        // only for the other types.
        if (s.Type != kSensorNone) {
            out << ", " << volts(s.OutputMin, 1) << " .. " << volts(s.OutputMax, 1) << " = "
                << physical(s.Type, s.InputMin) << " .. " << physical(s.Type, s.InputMax)
                << ", faulty outside " << volts(s.ErrorMin, 1) << " .. " << volts(s.ErrorMax, 1);
            if (s.WithGrid != 0) {
                out << ", grid of " << s.GridPointsCount << " points";
            }
            if (s.WithPinole != 0) {
                out << ", drives the quill";
            }
        }
        out << "\n";
    }
    out << counterLine("Seal changes:     ", c.MaintProps.Counter, c.MaintProps.ActualCycles,
                       c.MaintProps.MaxCycles, c.MaintProps.LastDate, c.MaintProps.Signature);
    out << counterLine("Calibrations:     ", c.CalibProps.Counter, c.CalibProps.ActualCycles,
                       c.CalibProps.MaxCycles, c.CalibProps.LastDate, c.CalibProps.Signature);
    out << counterLine("Valve changes:    ", c.ValvesProps.Counter, c.ValvesProps.ActualCycles,
                       c.ValvesProps.MaxCycles, c.ValvesProps.LastDate, c.ValvesProps.Signature);
}

// RealValue is formatted through physical according to the sensor's type. ScaleValue is divided by
// 10000 and shown with three decimals, so 25000 prints as "2.500 V". The sensor word is printed in
// upper-case hex.
void printCalibration(QTextStream& out, const CalibrationData& d) {
    out << counterLine("Calibrations:", d.CalibCounter, d.ActualCycles, d.MaxCycles, d.LastDate,
                       d.Signature);
    for (int k = 0; k < kSensorCount; ++k) {
        const SensorRecord& s = d.Sensors[k];
        out << "Sensor " << (k + 1) << ": " << typeName(s.Type) << ", sensor word 0x"
            << QString::number(s.Flags, 16).toUpper();
        // Without a grid the line is finished here, and no points are listed even if
        // GridPointsCount is non-zero.
        if (s.WithGrid == 0) {
            out << ", no grid\n";
            continue;
        }
        out << ", grid:";
        for (int j = 0; j < s.GridPointsCount && j < kGridPointCount; ++j) {
            out << "  " << physical(s.Type, s.GridPoints[j].RealValue) << " @ "
                << QString::number(s.GridPoints[j].ScaleValue / 10000.0, 'f', 3) << " V";
        }
        out << "\n";
    }
}

void printMaintenance(QTextStream& out, const MaintenanceData& m) {
    out << "Adapter ID:        " << m.adapterId << "  (ROM " << m.adapterRomId << ", produced "
        << m.adapterProductionDate << ", signature " << m.adapterSignature << ")\n";
    out << "Device number:     " << m.deviceNumber << ", cycles total " << m.adapterCyclesTotal
        << "\n";
    out << "Electronics ID:    " << m.electronicsId << "  (ROM " << m.electronicsRomId
        << ", produced " << m.electronicsProductionDate << ")\n";
    out << "Firmware:          " << m.firmware << "\n";
    const auto group = [&out](const char* what, const MaintenanceGroup& g) {
        out << counterLine(what, g.count, g.actualCycles, g.limit, g.lastDate, g.signature);
    };
    group("Seal changes:     ", m.seals);
    group("Calibrations:     ", m.calibration);
    group("Valve changes:    ", m.valves);
}

// ---------------------------------------------------------------- running the commands

struct Models {
    AdapterImage image;
    AdapterConfiguration config;
    CalibrationModel calibration;
};

// A null port means the lookup found none. The stored portError explains why, or "no port" is
// printed when it is empty.
bool havePort(DomainCommandIo& io) {
    if (io.port == nullptr) {
        io.err << "no adapter: "
               << (io.portError.isEmpty() ? QStringLiteral("no port") : io.portError) << "\n";
        return false;
    }
    return true;
}

// File problems map to Refused, an unopenable port to NoPort, adapter or file-writing failures to
// Failed, and a missing identity to Usage. detail is printed only for InvalidFile. The return
// after the switch covers values outside the listed enumerators.
int report(DomainCommandIo& io, TransferResult result, const QString& what,
           const QString& detail = QString()) {
    switch (result) {
        case TransferResult::Done:
            return kDomainExitOk;
        case TransferResult::NoFile:
            io.err << what << ": the file cannot be read\n";
            return kDomainExitRefused;
        case TransferResult::SealRefused:
            io.err << what << ": the file's checksum line does not match its contents (edited "
                   << "or damaged); nothing was sent\n";
            return kDomainExitRefused;
        case TransferResult::InvalidFile:
            io.err << what << ": the file is refused, nothing was sent: " << detail << "\n";
            return kDomainExitRefused;
        case TransferResult::NotConnected:
            io.err << what << ": no adapter (the port could not be opened)\n";
            return kDomainExitNoPort;
        case TransferResult::AdapterFailed:
            io.err << what << ": the adapter did not answer as required or did not store the "
                   << "data\n";
            return kDomainExitFailed;
        case TransferResult::FileFailed:
            io.err << what << ": the file could not be written; it is unchanged\n";
            return kDomainExitFailed;
        case TransferResult::IdentityMissing:
            io.err << what << ": the new adapter ID and signature must not be empty\n";
            return kDomainExitUsage;
    }
    return kDomainExitFailed;
}

// A download's result; a refused file is named with what is wrong in it.
int reportDownload(DomainCommandIo& io, TransferResult result, const QString& what,
                   const QString& path, DataFileKind kind) {
    // DataFileProblem is called only for InvalidFile, so successful or otherwise failed downloads
    // never re-examine the file.
    return report(io, result, what,
                  result == TransferResult::InvalidFile ? DataFileProblem(path, kind) : QString());
}

// Every malformed command line prints the whole domain usage text, not only the line for the
// current command.
int usage(DomainCommandIo& io) {
    io.err << "usage:\n" << DomainUsage();
    return kDomainExitUsage;
}

// Reads "-o FILE" or a single FILE argument; false on anything else.
bool outputOption(const QStringList& args, QString& file) {
    // Accepts either an empty list, which leaves file unchanged, or exactly two items that start
    // with -o or --output. Any other shape returns false.
    if (args.isEmpty()) {
        return true;
    }
    if (args.size() == 2 &&
        (args[0] == QLatin1String("-o") || args[0] == QLatin1String("--output"))) {
        file = args[1];
        return true;
    }
    return false;
}

// Tests set io.now to fix the clock. Without it, the local current time is used.
QDateTime now(const DomainCommandIo& io) {
    return io.now ? io.now() : QDateTime::currentDateTime();
}

// Reads the configuration first: it tells whether an adapter is there and refreshes the image
// whose sensor words a calibration or project download builds on.
int readFirst(DomainCommandIo& io, Models& m, const QString& what) {
    // A return of 1 means the configuration was read. On failure the port is opened once to
    // classify the error: if it will not open, the result is NotConnected; if it opens, it is
    // closed again and the adapter counts as having failed.
    if (ReadConfigurationFromAdapter(*io.port, m.image, m.config) == 1) {
        return kDomainExitOk;
    }
    if (OpenPort(*io.port) != 1) {
        return report(io, TransferResult::NotConnected, what);
    }
    ClosePort(*io.port);
    return report(io, TransferResult::AdapterFailed, what);
}

// A file written to the adapter and stored: the configuration is read first, since what the file
// does not carry (grid settings, grid floats) is kept as the adapter has it.
int writeFile(DomainCommandIo& io, const QString& what, const QString& file,
              TransferResult (*sequence)(TransferContext&, const QString&), DataFileKind kind) {
    // The port is checked before the read, and the read runs before the sequence, so a file is
    // never sent to an adapter that did not answer.
    if (!havePort(io)) {
        return kDomainExitNoPort;
    }
    Models m;
    if (const int rc = readFirst(io, m, what); rc != 0) {
        return rc;
    }
    TransferContext ctx{*io.port, m.image, m.config, m.calibration};
    // Success is reported before anything goes to io.out, so the confirmation line appears only
    // when the sequence returned Done.
    const int rc = reportDownload(io, sequence(ctx, file), what, file, kind);
    if (rc == kDomainExitOk) {
        io.out << (io.json ? QStringLiteral("{\"written\": true}\n")
                           : QStringLiteral("Written and stored: ") + file + u'\n');
    }
    return rc;
}

}  // namespace

QString DomainUsage() {
    return QStringLiteral(
        "  config read [-o FILE.conf]    read the adapter's configuration (and save it sealed)\n"
        "  config write FILE.conf        check the file's seal, write it, store it in flash\n"
        "  cal read [-o FILE.cal]        read the calibration (and save it sealed)\n"
        "  cal write FILE.cal            check the seal, write the grids, store them in flash\n"
        "  project upload [FILE.proj]    configuration and calibration into one sealed file;\n"
        "                                without FILE (or with a folder) the name is made from\n"
        "                                the adapter ID and the time\n"
        "  project download FILE.proj --id ID --signature XY [--date DD.MM.YYYY]\n"
        "                                both passes: configuration with the new identity, then\n"
        "                                the calibration; each stored in flash\n"
        "  maintenance show              the service counters and identification\n");
}

int RunConfigCommand(const QStringList& args, DomainCommandIo& io) {
    if (args.isEmpty()) {
        return usage(io);
    }
    const QString verb = args[0];
    const QStringList rest = args.mid(1);
    Models m;
    // The output option is validated before the port check, so a bad command line gives a usage
    // error even when no adapter is present.
    if (verb == QLatin1String("read")) {
        QString file;
        if (!outputOption(rest, file)) {
            return usage(io);
        }
        if (!havePort(io)) {
            return kDomainExitNoPort;
        }
        TransferContext ctx{*io.port, m.image, m.config, m.calibration};
        // Without -o, only the adapter is read. With a file, UploadConfiguration runs through ctx,
        // which is built on m, and m.config is printed from it afterwards.
        if (file.isEmpty()) {
            if (const int rc = readFirst(io, m, QStringLiteral("config read")); rc != 0) {
                return rc;
            }
        } else if (const TransferResult r = UploadConfiguration(ctx, file);
                   r != TransferResult::Done) {
            return report(io, r, QStringLiteral("config read"));
        }
        // The read goes on without the version, as the window's does; the engineer decides.
        if (m.config.AdapterProps.ElectronicFirmware.isEmpty()) {
            io.err << "config read: the adapter did not answer \"ver\": the firmware text is "
                   << "empty" << (file.isEmpty() ? "" : " (also in the saved file)") << "\n";
        }
        if (io.json) {
            printJson(io.out, configurationJson(m.config));
        } else {
            printConfiguration(io.out, m.config);
            if (!file.isEmpty()) {
                io.out << "Saved to " << file << "\n";
            }
        }
        return kDomainExitOk;
    }
    // write takes exactly one file argument. More or fewer arguments fall through to usage.
    if (verb == QLatin1String("write") && rest.size() == 1) {
        return writeFile(io, QStringLiteral("config write"), rest[0], DownloadConfiguration,
                         DataFileKind::Configuration);
    }
    return usage(io);
}

int RunCalCommand(const QStringList& args, DomainCommandIo& io) {
    if (args.isEmpty()) {
        return usage(io);
    }
    const QString verb = args[0];
    const QStringList rest = args.mid(1);
    Models m;
    if (verb == QLatin1String("read")) {
        QString file;
        if (!outputOption(rest, file)) {
            return usage(io);
        }
        if (!havePort(io)) {
            return kDomainExitNoPort;
        }
        TransferContext ctx{*io.port, m.image, m.config, m.calibration};
        TransferResult r;
        // ReadCalibrationFromAdapter returning 1 counts as Done. On failure, a reopen that also
        // fails turns the result into NotConnected. ClosePort is called on every path of this
        // branch.
        if (file.isEmpty()) {
            r = ReadCalibrationFromAdapter(*io.port, m.image, m.calibration) == 1
                    ? TransferResult::Done
                    : TransferResult::AdapterFailed;
            if (r != TransferResult::Done && OpenPort(*io.port) != 1) {
                r = TransferResult::NotConnected;
            }
            ClosePort(*io.port);
        } else {
            r = UploadCalibration(ctx, file);
        }
        if (r != TransferResult::Done) {
            return report(io, r, QStringLiteral("cal read"));
        }
        if (io.json) {
            printJson(io.out, calibrationJson(m.calibration.data));
        } else {
            printCalibration(io.out, m.calibration.data);
            if (!file.isEmpty()) {
                io.out << "Saved to " << file << "\n";
            }
        }
        return kDomainExitOk;
    }
    if (verb == QLatin1String("write") && rest.size() == 1) {
        return writeFile(io, QStringLiteral("cal write"), rest[0], DownloadCalibration,
                         DataFileKind::Calibration);
    }
    return usage(io);
}

int RunProjectCommand(const QStringList& args, DomainCommandIo& io) {
    if (args.isEmpty()) {
        return usage(io);
    }
    const QString verb = args[0];
    const QStringList rest = args.mid(1);
    Models m;
    if (verb == QLatin1String("upload") && rest.size() <= 1) {
        if (!havePort(io)) {
            return kDomainExitNoPort;
        }
        TransferContext ctx{*io.port, m.image, m.config, m.calibration};
        // With no argument, or with a folder, kAutoCreateMarker joined to that folder (or to the
        // current directory) is passed as the target, together with a time stamp from now. written
        // receives the name that was actually used: "project upload out/" saves into out.
        QString target = rest.isEmpty() ? QString() : rest[0];
        QString folder = QDir::currentPath();
        if (target.isEmpty() || QFileInfo(target).isDir()) {
            if (!target.isEmpty()) {
                folder = target;
            }
            target = QDir(folder).filePath(kAutoCreateMarker);
        }
        QString written;
        const TransferResult r =
            UploadProject(ctx, target, folder, FileTimeStamp(now(io)), &written);
        if (r != TransferResult::Done) {
            return report(io, r, QStringLiteral("project upload"));
        }
        if (io.json) {
            printJson(io.out, {{"file", written},
                               {"configuration", configurationJson(m.config)},
                               {"calibration", calibrationJson(m.calibration.data)}});
        } else {
            io.out << "Project of adapter " << m.config.AdapterProps.AdapterID << " saved to "
                   << written << "\n";
        }
        return kDomainExitOk;
    }
    if (verb == QLatin1String("download") && !rest.isEmpty()) {
        NewAdapterIdentity identity;
        // The production date defaults to today in dd.MM.yyyy, and a --date option replaces it.
        identity.productionDate = now(io).date().toString(QStringLiteral("dd.MM.yyyy"));
        const QString file = rest[0];
        // Options are read in pairs after the file name: "F --id A1 --signature XY" visits i=1 and
        // i=3. An option with no value, or an unknown option, gives the usage text.
        for (qsizetype i = 1; i < rest.size(); i += 2) {
            if (i + 1 >= rest.size()) {
                return usage(io);
            }
            if (rest[i] == QLatin1String("--id")) {
                identity.adapterId = rest[i + 1];
            } else if (rest[i] == QLatin1String("--signature")) {
                identity.signature = rest[i + 1];
            } else if (rest[i] == QLatin1String("--date")) {
                identity.productionDate = rest[i + 1];
                // A first encoded element of 0 is taken as a date that does not parse.
                if (EncodeDate(identity.productionDate).at(0) == 0) {
                    io.err << "project download: the date must be DD.MM.YYYY\n";
                    return kDomainExitUsage;
                }
            } else {
                return usage(io);
            }
        }
        // Completeness is checked before the length limits, so an empty ID is reported as
        // IdentityMissing rather than as a usage error.
        if (!identity.complete()) {
            return report(io, TransferResult::IdentityMissing, QStringLiteral("project download"));
        }
        // Both limits are in characters: at most 14 for the ID and 4 for the signature. Both are
        // checked before any port access.
        if (identity.adapterId.size() > 14 || identity.signature.size() > 4) {
            io.err << "project download: the adapter ID holds at most 14 characters and the "
                   << "signature at most 4\n";
            return kDomainExitUsage;
        }
        if (!havePort(io)) {
            return kDomainExitNoPort;
        }
        // The read fills m.image and m.config, which both passes then build on through ctx.
        if (const int rc = readFirst(io, m, QStringLiteral("project download")); rc != 0) {
            return rc;
        }
        TransferContext ctx{*io.port, m.image, m.config, m.calibration};
        // Pass 1 runs before pass 2 on the same context. A failure in pass 1 stops before pass 2
        // starts, and the message names the pass that failed.
        for (const int pass : {1, 2}) {
            const TransferResult r = DownloadProjectPass(ctx, file, identity, pass);
            if (r != TransferResult::Done) {
                return reportDownload(io, r, QStringLiteral("project download (pass %1)").arg(pass),
                                      file, DataFileKind::Project);
            }
        }
        if (io.json) {
            printJson(io.out, {{"written", true}, {"adapterId", identity.adapterId}});
        } else {
            io.out << "Project " << file << " written to the adapter and stored, as adapter "
                   << identity.adapterId << "\n";
        }
        return kDomainExitOk;
    }
    return usage(io);
}

int RunMaintenanceCommand(const QStringList& args, DomainCommandIo& io) {
    // The arguments must be exactly the single word "show". Anything more or less gives the usage
    // text.
    if (args != QStringList{QStringLiteral("show")}) {
        return usage(io);
    }
    if (!havePort(io)) {
        return kDomainExitNoPort;
    }
    AdapterImage image;
    MaintenanceData data;
    // Classified the same way as in readFirst: an unopenable port gives NoPort, an opened but
    // failing adapter gives Failed.
    if (ReadMaintenance(*io.port, image, data) != 1) {
        if (OpenPort(*io.port) != 1) {
            return report(io, TransferResult::NotConnected, QStringLiteral("maintenance show"));
        }
        ClosePort(*io.port);
        return report(io, TransferResult::AdapterFailed, QStringLiteral("maintenance show"));
    }
    if (io.json) {
        printJson(io.out, maintenanceJson(data));
    } else {
        printMaintenance(io.out, data);
    }
    return kDomainExitOk;
}

}  // namespace bp::cli
