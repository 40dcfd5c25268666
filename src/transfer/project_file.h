// Project files (.proj): a configuration and a calibration in one sealed file, and the automatic
// project name built from the adapter's ID.
#pragma once

#include "calibration/calibration_data.h"
#include "config/adapter_configuration.h"
#include "config/sealed_save.h"

#include <QString>

namespace bp {

inline const QString kAutoCreateMarker = QStringLiteral("[AutoCreate]");

// Configuration groups, then calibration groups, then the seal, written as one atomic step:
// 1 when the complete sealed file is in place, 0 otherwise (the target is then unchanged).
// `existing` chooses between replacing the file (upload) and updating it in place (the copy a
// project download writes).
int SaveProjectFile(const AdapterConfiguration& config, const CalibrationData& calibration,
                    const QString& path, ExistingFile existing = ExistingFile::Replace);
// Loads the configuration and then the calibration from the same file; 1 only when both
// succeed. Nothing changes when the file cannot be opened.
int LoadProjectFile(AdapterConfiguration& config, CalibrationData& calibration, const QString& path,
                    const std::array<std::uint16_t, kSensorCount>& sensorWords);

// The adapter-ID part of an automatic name: "cannot_autocreate_filename" for an empty ID, every
// "." removed, every "/" turned into "-".
QString AutomaticProjectNamePart(const QString& adapterId);
// <folder>/<name part><stamp>.proj, where `stamp` is the file-name time stamp "_yymmdd_hhhmm".
QString AutomaticProjectPath(const QString& folder, const QString& adapterId, const QString& stamp);

}  // namespace bp
