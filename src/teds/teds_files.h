// TEDS backup files: the .tds file (raw image plus the chip's ROM identification), its load
// checks, the two-line CSV summary, backup names and the type code. Nothing here shows anything;
// the caller shows the returned message keys.
#pragma once

#include "teds/teds_codec.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace bp {

inline constexpr int kTedsRomIdLength = 16;

// Version letter, ModelNr (5 digits), ModelNr_1 (3 digits), ".", VersionNr (2 digits):
// "C12345987.07".
QString TedsTypeCode(const TedsRecord& record);

// Scale of physical grid values for display: 1000 for unit codes 0 and 2, 1 otherwise.
int UnitFactor(int physicalUnitCode);

// Texts of the unit fields. The physical unit's text comes from the language table.
QString TedsElectricalUnitText(int code);
const char* TedsPhysicalUnitKey(int code);

struct TedsBackupPaths {
    QString tds;
    QString csv;
};
// folder + "/" + type code + "_" + serial + ".tds" (and ".csv"). A "/" in the name parts becomes
// "_"; the folder is taken as given.
TedsBackupPaths TedsBackupPathsFor(const QString& folder, const TedsRecord& record);

// The .tds file: the 128 image bytes, then the ROM identification as 8-bit text, no line end.
// Replaced atomically. 1 on success, 0 on failure.
int SaveTedsFile(const QString& path, const TedsImage& image, const QString& romId);

// A regular .tds file at the path whose image has a matching CRC.
bool SoundTedsBackupExists(const QString& path);

// Outcome of reading a .tds file for the window.
struct TedsFileLoad {
    int result = 0;           // 1 loaded, 0 refused
    QStringList messageKeys;  // to be shown in this order ("Teds_MsgTxt_1" is only a warning)
    TedsRecord record;        // decoded image (when the 128 bytes could be read)
    QString romId;            // the file's ROM identification (when loaded)
};

// The load checks in order: CRC of the image (warning, loading goes on), 128 image bytes and a
// 16-character ROM identification, and - when a chip is connected - the same identification as
// the connected chip's.
TedsFileLoad LoadTedsFile(const QString& path, bool chipConnected, const QString& connectedRomId);
// The same on a file's bytes.
TedsFileLoad CheckTedsFileBytes(const QByteArray& bytes, bool chipConnected,
                                const QString& connectedRomId);

// The CSV summary: column names and the values shown in the window, every field quoted, ";"
// separated, decimal commas in numeric fields, CR LF after each of the two lines, UTF-8.
// All ten grid rows are written; "Anzahl_Stützpunkte" is SupportCount.
QByteArray TedsCsvText(const TedsRecord& record, const QString& romId,
                       const QString& physicalUnitText);
// Writes TedsCsvText with the current language's unit text; atomic, 1 on success, 0 on failure.
int ExportTedsCsv(const QString& path, const TedsRecord& record, const QString& romId);

// Writes the .tds file and the CSV beside it under the backup names. 1 when both were written.
int SaveTedsBackup(const QString& folder, const TedsRecord& record, const QString& romId,
                   TedsBackupPaths* written = nullptr);

}  // namespace bp
