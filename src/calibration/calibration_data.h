// The calibration as the program holds it (per sensor the ranges, the grid switch and the grid
// points, plus the calibration counters), its backup copy, and the .cal file.
#pragma once

#include "config/adapter_configuration.h"
#include "config/sealed_save.h"

#include <QString>
#include <array>
#include <cstdint>

namespace bp {

class IniDocument;
class IniFile;

struct CalibrationData {
    std::array<SensorRecord, kSensorCount> Sensors{};
    std::int32_t ActualCycles = 0;
    std::int32_t MaxCycles = 0;
    std::int32_t CalibCounter = 0;
    QString LastDate = kNoDate;
    QString Signature;

    bool operator==(const CalibrationData&) const = default;
};

// The record and the copy taken right after every read from the adapter; the calibration window
// restores a sensor's grid from the copy when edits are abandoned.
struct CalibrationModel {
    CalibrationData data;
    CalibrationData backup;
};

inline constexpr int kMinGridPoints = 2;
inline constexpr int kMaxGridPoints = kGridPointCount;

// Writes the "CalibProps" group and the six sensor groups (all six grid points each) into the
// file, created empty when missing and otherwise updated in place. 1 on success, 0 when the file
// cannot be opened or rewritten.
int SaveCalibrationFile(const CalibrationData& data, const QString& path);
// Reads the groups into `data` and rebuilds each sensor's `Flags` from the sensor word of that
// sensor in `sensorWords` (the words of the adapter image last read). 1 on success, 0 when the
// file cannot be opened (nothing changes then).
int LoadCalibrationFile(CalibrationData& data, const QString& path,
                        const std::array<std::uint16_t, kSensorCount>& sensorWords);

// Written, sealed and put in place in one step; the calibration dialog updates an existing file
// in place (ExistingFile::Update). 1 on success, 0 otherwise (the target is then unchanged).
int SaveSealedCalibrationFile(const CalibrationData& data, const QString& path,
                              ExistingFile existing = ExistingFile::Replace);

void WriteCalibrationGroups(IniFile& file, const CalibrationData& data);
void ReadCalibrationGroups(const IniDocument& doc, CalibrationData& data,
                           const std::array<std::uint16_t, kSensorCount>& sensorWords);

// Sensor word with the grid switch and point count of the record: bit 8 = WithGrid, bits 0-2 =
// GridPointsCount, the other bits as in `word`.
std::int32_t RebuildSensorFlags(std::uint16_t word, std::int32_t withGrid, std::int32_t count);

}  // namespace bp
