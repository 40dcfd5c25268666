/*
 * Builds and writes the adapter information file that a test-bench tool reads.
 * AdapterInfoFromConfiguration copies the identification and the three counter groups out of a
 * configuration record into AdapterInfoValues. ExportAdapterInfo updates the shared
 * AdapterInfoExportState, then writes AdapterInfoText's lines into the folder that TestBenchFolder
 * picks. The state must outlive each call: the before-values are taken only when a new adapter ID
 * appears, and every later export of that adapter reuses them.
 */
#include "config/adapter_info_export.h"

#include "files/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace bp {

// Only the count and actual-cycle members of each group are copied; the groups' limits, dates and
// signatures never reach the file.
AdapterInfoValues AdapterInfoFromConfiguration(const AdapterConfiguration& c) {
    AdapterInfoValues v;
    v.adapterId = c.AdapterProps.AdapterID;
    v.electronicId = c.AdapterProps.ElectronicID;
    v.electronicRomId = c.AdapterProps.ElectronicROMID;
    v.adapterProductionDate = c.AdapterProps.AdapterProductionDate;
    v.electronicProductionDate = c.AdapterProps.ElectronicProductionDate;
    v.adapterCyclesTotal = c.AdapterProps.AdapterCyclesTotal;
    v.electronicFirmware = c.AdapterProps.ElectronicFirmware;
    v.sealCount = c.MaintProps.Counter;
    v.sealActualCycles = c.MaintProps.ActualCycles;
    v.calibrationCount = c.CalibProps.Counter;
    v.calibrationActualCycles = c.CalibProps.ActualCycles;
    v.valveCount = c.ValvesProps.Counter;
    v.valveActualCycles = c.ValvesProps.ActualCycles;
    return v;
}

// Lines come out in array order, with empty lines between the blocks; numbers are written in
// decimal, so a negative value gets a minus sign.
QByteArray AdapterInfoText(const QString& commentLine, const AdapterInfoValues& v,
                           const AdapterInfoExportState& s) {
    const auto n = [](std::int32_t value) { return QString::number(value); };
    const QString lines[] = {
        commentLine,
        QStringLiteral("[BoxPilot]"),
        QStringLiteral("Adapter_ID=") + v.adapterId,
        QStringLiteral("Electronic_ID=") + v.electronicId,
        QStringLiteral("Electronic_ROM_ID=") + v.electronicRomId,
        QStringLiteral("Adapter_production_date=") + v.adapterProductionDate,
        QStringLiteral("Electronic_production_date=") + v.electronicProductionDate,
        QStringLiteral("Adapter_cycles_total=") + n(v.adapterCyclesTotal),
        QStringLiteral("Electronic_firmware=") + v.electronicFirmware,
        QString(),
        QStringLiteral("Actual_cycle_counter_before_seal_change=") + n(s.sealBefore),
        QStringLiteral("Total_no_seal_change=") + n(v.sealCount),
        QStringLiteral("Actual_cycle_counter_after_seal_change=") + n(v.sealActualCycles),
        QString(),
        QStringLiteral("Actual_cycle_counter_before_sensor_calibration=") + n(s.calibrationBefore),
        QStringLiteral("Total_no_calibration=") + n(v.calibrationCount),
        QStringLiteral("Actual_cycle_counter_after_sensor_calibration=") +
            n(v.calibrationActualCycles),
        QString(),
        QStringLiteral("Actual_cycle_counter_before_valves_change=") + n(s.valvesBefore),
        QStringLiteral("Total_no_valve_change=") + n(v.valveCount),
        QStringLiteral("Actual_cycle_counter_after_valves_change=") + n(v.valveActualCycles),
    };
    QByteArray out;
    // The comment line is written as passed; the two prepared comment texts already begin with a
    // semicolon.
    for (const QString& line : lines) {
        out += line.toUtf8();
        out += "\r\n";
    }
    return out;
}

void ExportAdapterInfo(const QString& commentLine, const AdapterInfoValues& values,
                       AdapterInfoExportState& state, const QString& benchFolder) {
    if (values.adapterId.isEmpty()) {
        return;
    }
    // Example: the first export of ID "A1" with sealActualCycles 1200 sets sealBefore to 1200; a
    // later export of "A1" with sealActualCycles 0 writes before 1200 and after 0.
    if (values.adapterId != state.lastAdapterId) {
        state.lastAdapterId = values.adapterId;
        state.sealBefore = values.sealActualCycles;
        state.calibrationBefore = values.calibrationActualCycles;
        state.valvesBefore = values.valveActualCycles;
    }
    // The state is updated before this check, so an adapter first seen while the folder is missing
    // still fixes its before-values.
    if (benchFolder.isEmpty() || !QFileInfo(benchFolder).isDir()) {
        return;
    }
    const QDir bench(benchFolder);
    // The tmp subfolder is created on demand; if it is missing and cannot be made, nothing is
    // written.
    if (!bench.exists(QStringLiteral("tmp")) && !bench.mkdir(QStringLiteral("tmp"))) {
        return;
    }
    // Replaced atomically: the bench tool may read the file at any moment.
    QSaveFile file(bench.filePath(QStringLiteral("tmp/Adapterinfo.ini")));
    if (!file.open(QIODevice::WriteOnly)) {
        return;
    }
    // QSaveFile replaces the target only at commit, so after an open or write failure the previous
    // file stays in place.
    file.write(AdapterInfoText(commentLine, values, state));
    file.commit();
}

QString DefaultTestBenchFolder() {
#ifdef Q_OS_WIN
    return QStringLiteral("d:/proj/Werkbank.AU3");
#else
    return QDir::homePath() + QStringLiteral("/Werkbank.AU3");
#endif
}

// A blank or whitespace-only setting counts as unset.
QString TestBenchFolder(const SettingsFile& settings) {
    const QString configured = settings.read(kTestBenchGroup, kTestBenchKey).trimmed();
    return configured.isEmpty() ? DefaultTestBenchFolder() : configured;
}

}  // namespace bp
