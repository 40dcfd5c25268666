/*
 * Builds file names, display texts and two file formats from a TedsRecord: the .tds file, which is
 * the 128-byte image followed by the ROM id as Latin-1 text, and a two-row CSV. Loading reads a
 * bounded number of bytes and passes them to CheckTedsFileBytes. That function decodes the image
 * and collects message keys for a CRC mismatch, a wrong length or a ROM id that differs from the
 * connected chip. SaveTedsBackup derives both paths from the record and writes the .tds file
 * before the CSV, each through QSaveFile.
 */
#include "teds/teds_files.h"

#include "files/language.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace bp {

namespace {

QString Number(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

// QSaveFile replaces the target only on commit; a short write is cancelled and leaves any existing
// file unchanged.
int WriteAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return 0;
    }
    return file.commit() ? 1 : 0;
}

}  // namespace

// VersionLetter 0x41, ModelNr 123, ModelNr_1 7 and VersionNr 3 give "A00123007.03"; padding only
// widens, so larger numbers add digits.
QString TedsTypeCode(const TedsRecord& r) {
    return QString(QChar(QLatin1Char(static_cast<char>(r.VersionLetter)))) +
           QStringLiteral("%1%2.%3")
               .arg(r.ModelNr, 5, 10, QLatin1Char('0'))
               .arg(r.ModelNr_1, 3, 10, QLatin1Char('0'))
               .arg(r.VersionNr, 2, 10, QLatin1Char('0'));
}

// Codes 0 and 2 are displayed scaled by 1000, and all other codes unscaled.
int UnitFactor(int physicalUnitCode) {
    return physicalUnitCode == 0 || physicalUnitCode == 2 ? 1000 : 1;
}

QString TedsElectricalUnitText(int code) {
    if (code == 0)
        return QStringLiteral("V");
    if (code == 3)
        return QStringLiteral("mA");
    return QStringLiteral("unknown");
}

const char* TedsPhysicalUnitKey(int code) {
    switch (code) {
        case 0:
            return LangKey("TedsPhysicalUnitEnum_0");
        case 1:
            return LangKey("TedsPhysicalUnitEnum_1");
        case 2:
            return LangKey("TedsPhysicalUnitEnum_2");
        case 3:
            return LangKey("TedsPhysicalUnitEnum_3");
        default:
            return LangKey("TedsPhysicalUnitEnum_Def");
    }
}

// A slash would add a directory level, so it becomes an underscore; an empty folder leaves the
// paths relative.
TedsBackupPaths TedsBackupPathsFor(const QString& folder, const TedsRecord& record) {
    QString name = TedsTypeCode(record) + QLatin1Char('_') + QString::number(record.SerialNr);
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString base = folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
    return {base + QStringLiteral(".tds"), base + QStringLiteral(".csv")};
}

// The ROM id is appended unchecked; loading accepts a file only when exactly kTedsRomIdLength
// bytes follow the image.
int SaveTedsFile(const QString& path, const TedsImage& image, const QString& romId) {
    QByteArray bytes(reinterpret_cast<const char*>(image.data()), kTedsImageSize);
    bytes += romId.toLatin1();
    return WriteAtomically(path, bytes);
}

// The record is decoded whenever 128 bytes are present, even if the file is then rejected. A CRC
// mismatch only adds a message, so a result of 1 can come with that key.
TedsFileLoad CheckTedsFileBytes(const QByteArray& bytes, bool chipConnected,
                                const QString& connectedRomId) {
    TedsFileLoad load;
    const bool imageRead = bytes.size() >= kTedsImageSize;
    if (imageRead) {
        std::copy(bytes.begin(), bytes.begin() + kTedsImageSize, load.record.image.begin());
        DecodeTedsImage(load.record);
        if (load.record.Crc16 != TedsCrc16(load.record.image))
            load.messageKeys << LangKey("Teds_MsgTxt_1");
    }
    const QByteArray tail = imageRead ? bytes.mid(kTedsImageSize) : QByteArray();
    if (!imageRead || tail.size() != kTedsRomIdLength) {
        load.messageKeys << LangKey("Teds_MsgTxt_2");
        return load;
    }
    const QString romId = QString::fromLatin1(tail);
    // The ROM id is compared case-insensitively, and only when a chip is connected.
    if (chipConnected && romId.compare(connectedRomId, Qt::CaseInsensitive) != 0) {
        load.messageKeys << LangKey("Teds_MsgTxt_3");
        return load;
    }
    load.romId = romId;
    load.result = 1;
    return load;
}

TedsFileLoad LoadTedsFile(const QString& path, bool chipConnected, const QString& connectedRomId) {
    QFile file(path);
    // A FIFO or device would block the open or the read; only regular files are .tds files.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        TedsFileLoad load;
        load.messageKeys << LangKey("Teds_MsgTxt_2");
        return load;
    }
    // One byte more than a valid file holds is enough to tell a wrong length.
    return CheckTedsFileBytes(file.read(kTedsImageSize + kTedsRomIdLength + 1), chipConnected,
                              connectedRomId);
}

// A backup counts as sound when it is a regular file of at least 128 bytes whose stored CRC
// matches; the ROM id is not read.
bool SoundTedsBackupExists(const QString& path) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(kTedsImageSize);
    if (bytes.size() != kTedsImageSize)
        return false;
    TedsImage image{};
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return TedsCrcMatches(image);
}

// Produces one quoted header row and one value row, separated by semicolons, ended by CRLF and
// encoded as UTF-8. Numbers get a decimal comma, so ElectricalMax 10.5 becomes "10,500". All ten
// grid pairs are written whatever SupportCount is. Grid physical values are multiplied by the unit
// factor (1.25 with factor 1000 gives "1250,0"), while the range columns stay unscaled.
QByteArray TedsCsvText(const TedsRecord& r, const QString& romId, const QString& physicalUnitText) {
    struct Column {
        QString name;
        QString value;
        bool numeric;
    };
    const int factor = UnitFactor(r.PhysicalUnit);
    // A CalibDate of 0 gives an empty field.
    QList<Column> columns = {
        {QStringLiteral("Hersteller-ID"), TedsTypeCode(r), false},
        {QStringLiteral("TEDS_ROM_ID"), romId, false},
        {QStringLiteral("Produktionsdatum"), TedsDayText(r.MfgDate), false},
        {QStringLiteral("Seriennummer"), QString::number(r.SerialNr), false},
        {QStringLiteral("Elektrische_Einheit"), TedsElectricalUnitText(r.ElectricalUnit), false},
        {QStringLiteral("Elektrisch_Min"), Number(r.ElectricalMin, 3), true},
        {QStringLiteral("Elektrisch_Max"), Number(r.ElectricalMax, 3), true},
        {QStringLiteral("Physikalische_Einheit"), physicalUnitText, false},
        {QStringLiteral("Physikalisch_Min"), Number(r.PhysicalMin, 1), true},
        {QStringLiteral("Physikalisch_Max"), Number(r.PhysicalMax, 1), true},
        {QStringLiteral("Kalibrierzyklen_aktuell"), QString::number(r.CalibCount), false},
        {QStringLiteral("Datum_letzte_Kalibrierung"),
         r.CalibDate == 0 ? QString() : TedsDayText(r.CalibDate), false},
        {QStringLiteral("Name_Monteur"), QString::fromLatin1(r.Signature), false},
        {QStringLiteral("Anzahl_St\u00fctzpunkte"), QString::number(r.SupportCount), false},
    };
    for (int i = 0; i < kTedsGridPoints; ++i) {
        const QString n = QString::number(i + 1);
        columns.append({QStringLiteral("Physikalisch_") + n,
                        Number(double(r.grid[i].physical) * factor, 1), true});
        columns.append({QStringLiteral("Elektrisch_") + n, Number(r.grid[i].electrical, 3), true});
    }
    QString names;
    QString values;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString sep = i == 0 ? QString() : QStringLiteral(";");
        QString value = columns[i].value;
        if (columns[i].numeric)
            value.replace(QLatin1Char('.'), QLatin1Char(','));
        // A quote inside a text field is doubled so that the field stays one field.
        value.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        names += sep + QLatin1Char('"') + columns[i].name + QLatin1Char('"');
        values += sep + QLatin1Char('"') + value + QLatin1Char('"');
    }
    return (names + QStringLiteral("\r\n") + values + QStringLiteral("\r\n")).toUtf8();
}

int ExportTedsCsv(const QString& path, const TedsRecord& record, const QString& romId) {
    return WriteAtomically(
        path, TedsCsvText(record, romId, LookupText(TedsPhysicalUnitKey(record.PhysicalUnit))));
}

// The paths are reported before anything is written. The CSV is written only after the .tds file
// succeeds; if the CSV then fails, the new .tds file stays and 0 is returned.
int SaveTedsBackup(const QString& folder, const TedsRecord& record, const QString& romId,
                   TedsBackupPaths* written) {
    const TedsBackupPaths paths = TedsBackupPathsFor(folder, record);
    if (written)
        *written = paths;
    if (SaveTedsFile(paths.tds, record.image, romId) != 1)
        return 0;
    return ExportTedsCsv(paths.csv, record, romId);
}

}  // namespace bp
