/*
 * Saves a configuration and a calibration into one sealed project file, loads both back from a
 * single opened file, and builds the automatic project path from an adapter ID. Saving goes
 * through WriteSealedFile, which hands the callback a temporary path to fill before sealing.
 */
#include "transfer/project_file.h"

#include "config/config_file.h"
#include "files/ini_file.h"

#include <QDir>
#include <QFileInfo>

namespace bp {

int SaveProjectFile(const AdapterConfiguration& config, const CalibrationData& calibration,
                    const QString& path, ExistingFile existing) {
    // The callback fills the temporary path: the configuration groups first, then the calibration
    // groups. The && stops after a failed configuration write, so the calibration is never written
    // then, and ok is true only when both writers returned 1.
    const bool ok = WriteSealedFile(path, existing, [&](const QString& temp) {
        return SaveConfigurationFile(config, temp) == 1 &&
               SaveCalibrationFile(calibration, temp) == 1;
    });
    return ok ? 1 : 0;
}

int LoadProjectFile(AdapterConfiguration& config, CalibrationData& calibration, const QString& path,
                    const std::array<std::uint16_t, kSensorCount>& sensorWords) {
    // One read of the file for both halves, so they cannot come from two different versions.
    IniFile file;
    if (!file.open(path, true)) {
        return 0;
    }
    ReadConfigurationGroups(file.document(), config);
    ReadCalibrationGroups(file.document(), calibration, sensorWords);
    return 1;
}

// For example, "A1.2/3" gives "A12-3", and an empty ID gives "cannot_autocreate_filename". Dots
// are removed before slashes are replaced, so a "." never turns into a "-".
QString AutomaticProjectNamePart(const QString& adapterId) {
    QString part = adapterId.isEmpty() ? QStringLiteral("cannot_autocreate_filename") : adapterId;
    part.remove(u'.');
    part.replace(u'/', u'-');
    return part;
}

QString AutomaticProjectPath(const QString& folder, const QString& adapterId,
                             const QString& stamp) {
    // For example, folder "/d", ID "B.7" and stamp "_S" give "/d/B7_S.proj". QDir::filePath adds
    // the separator between folder and name.
    return QDir(folder).filePath(AutomaticProjectNamePart(adapterId) + stamp +
                                 QStringLiteral(".proj"));
}

}  // namespace bp
