/*
 * Reads and writes the .cal file as ini groups. A "CalibProps" group holds the counters, date and
 * signature, and one "Sensor n" group per sensor holds the grid switch, the point count and all
 * six points. Loading rebuilds each Flags from the adapter's sensor words, since the file stores
 * no sensor word. The sealed save runs SaveCalibrationFile on a temporary path and lets
 * WriteSealedFile put the result in place.
 */
#include "calibration/calibration_data.h"
#include "files/ini_file.h"

#include <QFileInfo>
#include <algorithm>

namespace bp {

namespace {

QString numbered(const char* prefix, int n) {
    return QLatin1String(prefix) + QString::number(n);
}

}  // namespace

// Example: word 0x0145 with withGrid 0 and count 3 becomes 0x0045 after bit 8 is cleared, then
// 0x0040 after bits 0-2 are cleared, then 0x0043. Any withGrid other than 1 clears the bit.
std::int32_t RebuildSensorFlags(std::uint16_t word, std::int32_t withGrid, std::int32_t count) {
    std::int32_t flags = word;
    if (withGrid == 1) {
        flags |= 0x100;
    } else {
        flags &= ~0x100;
    }
    flags &= ~7;
    return flags | (count & 7);
}

void WriteCalibrationGroups(IniFile& f, const CalibrationData& d) {
    f.selectGroup(QStringLiteral("CalibProps"));
    // MaxCycles is not written to the file.
    f.writeInt(QStringLiteral("ActualCycles"), d.ActualCycles);
    f.writeInt(QStringLiteral("CalibCounter"), d.CalibCounter);
    f.writeText(QStringLiteral("LastDate"), d.LastDate);
    f.writeText(QStringLiteral("Signature"), d.Signature);
    for (int i = 0; i < kSensorCount; ++i) {
        const SensorRecord& s = d.Sensors[i];
        f.selectGroup(numbered("Sensor ", i + 1));
        f.writeInt(QStringLiteral("WithGrid"), s.WithGrid);
        f.writeInt(QStringLiteral("GridPointsCount"), s.GridPointsCount);
        // All six points are written whatever the count, so unused points keep their values across
        // a save and load.
        for (int n = 0; n < kGridPointCount; ++n) {
            f.writeInt(numbered("RealValue_", n + 1), s.GridPoints[n].RealValue);
            f.writeInt(numbered("ScaleValue_", n + 1), s.GridPoints[n].ScaleValue);
        }
    }
}

void ReadCalibrationGroups(const IniDocument& doc, CalibrationData& d,
                           const std::array<std::uint16_t, kSensorCount>& sensorWords) {
    // A missing group (index below 0) or a missing key yields the given default.
    const auto read = [&doc](int group, const QString& key, std::int32_t def) -> std::int32_t {
        if (group < 0) {
            return def;
        }
        const auto v = doc.value(group, key);
        return v ? ParseIniInt(*v) : def;
    };
    const auto text = [&doc](int group, const QString& key) -> QString {
        return group < 0 ? QString() : doc.value(group, key).value_or(QString());
    };

    const int props = doc.findGroup(QStringLiteral("CalibProps"));
    // MaxCycles is not read, so the record keeps its previous value.
    d.ActualCycles = read(props, QStringLiteral("ActualCycles"), 0);
    d.CalibCounter = read(props, QStringLiteral("CalibCounter"), 0);
    d.LastDate = text(props, QStringLiteral("LastDate"));
    d.Signature = text(props, QStringLiteral("Signature"));

    for (int i = 0; i < kSensorCount; ++i) {
        SensorRecord& s = d.Sensors[i];
        const int g = doc.findGroup(numbered("Sensor ", i + 1));
        // A grid switch other than 1 means no grid, as in the sensor word.
        s.WithGrid = read(g, QStringLiteral("WithGrid"), 0) == 1 ? 1 : 0;
        // Only six points exist; a hand-edited count outside 2..6 would address points that
        // are not there.
        s.GridPointsCount = std::clamp(read(g, QStringLiteral("GridPointsCount"), kMinGridPoints),
                                       kMinGridPoints, kMaxGridPoints);
        for (int n = 0; n < kGridPointCount; ++n) {
            s.GridPoints[n].RealValue = read(g, numbered("RealValue_", n + 1), 0);
            s.GridPoints[n].ScaleValue = read(g, numbered("ScaleValue_", n + 1), 0);
        }
        s.Flags = RebuildSensorFlags(sensorWords[i], s.WithGrid, s.GridPointsCount);
    }
}

int SaveCalibrationFile(const CalibrationData& data, const QString& path) {
    IniFile file;
    // An existing file is opened and updated, so groups and keys not written here are left in
    // place. A missing file is created empty.
    const bool opened = QFileInfo::exists(path) ? file.open(path, true) : file.create(path, true);
    if (!opened) {
        return 0;
    }
    WriteCalibrationGroups(file, data);
    return file.close() ? 1 : 0;
}

int SaveSealedCalibrationFile(const CalibrationData& data, const QString& path,
                              ExistingFile existing) {
    return WriteSealedFile(
               path, existing,
               [&](const QString& temp) { return SaveCalibrationFile(data, temp) == 1; })
               ? 1
               : 0;
}

int LoadCalibrationFile(CalibrationData& data, const QString& path,
                        const std::array<std::uint16_t, kSensorCount>& sensorWords) {
    IniFile file;
    // When the file cannot be opened, nothing changes. Once it is open, every field except
    // MaxCycles is overwritten, with defaults for anything missing.
    if (!file.open(path, true)) {
        return 0;
    }
    ReadCalibrationGroups(file.document(), data, sensorWords);
    return 1;
}

}  // namespace bp
