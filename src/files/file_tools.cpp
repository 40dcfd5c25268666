/*
 * Formats the time stamps used in file names, packs a date into four bytes (day, month, year minus
 * 2000 and a zero byte) and strips a name's extension. It also tests paths and reads files through
 * QFileInfo type and size checks that run before any open. As a result, a device or FIFO is never
 * opened for reading.
 */
#include "files/file_tools.h"

#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

namespace bp {

QString FileTimeStamp(const QDateTime& now) {
    return now.toString(QStringLiteral("'_'yyMMdd'_'HH'h'mm"));
}

QString TimeStampWithSeconds(const QDateTime& now) {
    return now.toString(QStringLiteral("yyMMdd'_'HH'h'mm''ss"));
}

std::array<std::uint8_t, 4> PackDate(const QDate& date) {
    // Example: 24 March 2020 gives {24, 3, 20, 0}; each field keeps only its low 8 bits.
    return {static_cast<std::uint8_t>(date.day()), static_cast<std::uint8_t>(date.month()),
            static_cast<std::uint8_t>(date.year() - 2000), 0};
}

std::array<std::uint8_t, 4> PackDate(std::int64_t secondsSince1970) {
    // The seconds are read in UTC, so the packed date does not depend on the local time zone.
    return PackDate(QDateTime::fromSecsSinceEpoch(secondsSince1970, QTimeZone::utc()).date());
}

QString NameWithoutExtension(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    // "a.tar.gz" gives "a.tar"; "dir.v2/readme" is unchanged because the last dot lies before the
    // last "/".
    if (dot < 0 || dot < name.lastIndexOf(u'/'))
        return name;
    return name.left(dot);
}

bool FolderExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool FileExists(const QString& path) {
    // A FIFO or a device is no data file, and opening a FIFO would wait for a writer.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

bool IsRegularFileWithin(const QString& path, qint64 maxBytes) {
    const QFileInfo info(path);
    return info.isFile() && info.size() <= maxBytes;
}

std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes) {
    if (!IsRegularFileWithin(path, maxBytes))
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Bounded also when the file was swapped after the check.
    QByteArray bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}

}  // namespace bp
