// The adapter information file for the test bench: identification and service counters of the
// adapter on the bench, with the counters as they were when that adapter was first seen.
#pragma once

#include "config/adapter_configuration.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace bp {

class SettingsFile;

inline const QString kAdapterInfoFromConfiguration =
    QStringLiteral(";Adapterdaten vom Konfigurationsdialog");
inline const QString kAdapterInfoFromMaintenance =
    QStringLiteral(";Adapterdaten vom Wartungsdialog");

// The before-values, kept for the whole run and shared by every writer of the file.
struct AdapterInfoExportState {
    QString lastAdapterId;
    std::int32_t sealBefore = 0;
    std::int32_t calibrationBefore = 0;
    std::int32_t valvesBefore = 0;
};

// The values written, whichever window supplies them.
struct AdapterInfoValues {
    QString adapterId;
    QString electronicId;
    QString electronicRomId;
    QString adapterProductionDate;
    QString electronicProductionDate;
    std::int32_t adapterCyclesTotal = 0;
    QString electronicFirmware;
    std::int32_t sealCount = 0;
    std::int32_t sealActualCycles = 0;
    std::int32_t calibrationCount = 0;
    std::int32_t calibrationActualCycles = 0;
    std::int32_t valveCount = 0;
    std::int32_t valveActualCycles = 0;
};

AdapterInfoValues AdapterInfoFromConfiguration(const AdapterConfiguration& config);

// The 21 lines, each ended by CR LF, UTF-8 without byte order mark.
QByteArray AdapterInfoText(const QString& commentLine, const AdapterInfoValues& values,
                           const AdapterInfoExportState& state);

// Takes new before-values when the adapter changed, then rewrites
// <benchFolder>/tmp/Adapterinfo.ini when the bench folder exists. An empty adapter ID does
// nothing at all. Failures are silent: the file is a courtesy to another tool.
void ExportAdapterInfo(const QString& commentLine, const AdapterInfoValues& values,
                       AdapterInfoExportState& state, const QString& benchFolder);

// The test-bench folder of this platform, used when the settings file names none.
QString DefaultTestBenchFolder();
// The settings group and key that override it.
inline const QString kTestBenchGroup = QStringLiteral("Settings");
inline const QString kTestBenchKey = QStringLiteral("TestBenchPath");
// The folder the export goes to: the settings file's "TestBenchPath" in "Settings" when set,
// otherwise the platform's default.
QString TestBenchFolder(const SettingsFile& settings);

}  // namespace bp
