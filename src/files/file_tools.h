// Small shared file and time helpers: the time stamps in default file names, the packed date of
// the adapter's memory image, file-name splitting and the file and folder tests.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace bp {

// "_yyMMdd_HHhmm", e.g. "_200324_09h05": appended to default file names.
QString FileTimeStamp(const QDateTime& now = QDateTime::currentDateTime());
// "yyMMdd_HHhmm'ss", e.g. "200324_09h05'07": TEDS file names.
QString TimeStampWithSeconds(const QDateTime& now = QDateTime::currentDateTime());

// The date as the adapter stores it: day, month, year - 2000 (low 8 bits), 0.
std::array<std::uint8_t, 4> PackDate(const QDate& date);
// The same for a date given in seconds since 1970-01-01 00:00 (calendar arithmetic, no time
// zone applied).
std::array<std::uint8_t, 4> PackDate(std::int64_t secondsSince1970);

// The name up to its last "."; unchanged when there is none. Only the last path component is
// looked at, so a dot in a folder name is not taken for an extension.
QString NameWithoutExtension(const QString& name);

// The largest text file (settings, language, .conf/.cal/.proj) the readers take: far beyond what
// the program writes, far below what would hurt.
inline constexpr qint64 kMaxTextFileBytes = 1024 * 1024;

// The contents of a regular file (a link to one counts) of at most `maxBytes`; nothing for a
// device, a FIFO, a folder, a larger file or a read error. Never blocks on a FIFO and never
// reads more than `maxBytes` + 1 bytes, whatever the path turns out to be.
std::optional<QByteArray> ReadRegularFile(const QString& path, qint64 maxBytes);
// Whether the path is a regular file (a link to one counts) of at most `maxBytes`.
bool IsRegularFileWithin(const QString& path, qint64 maxBytes);

// True when the path names an existing folder (a file of that name does not count).
bool FolderExists(const QString& path);
// True when the file can be opened for reading (a folder does not count).
bool FileExists(const QString& path);

}  // namespace bp
