/*
 * Each method opens a fresh IniFile on the remembered path, selects the section and does its one
 * read, write or removal. The methods that change the file return what close() reports. A missing
 * file reads as empty, while write() recreates it.
 */
#include "files/settings.h"

#include <QDir>
#include <QFileInfo>

#include "files/ini_file.h"

namespace bp {

bool SettingsFile::select(const QString& path) {
    // The fallback is made absolute here, so a later change of working directory does not move the
    // settings file.
    path_ = path.isEmpty() ? QDir::current().absoluteFilePath(QLatin1String(kFallbackName)) : path;
    if (QFileInfo::exists(path_))
        return true;
    IniFile file;
    return file.create(path_) && file.close();
}

QString SettingsFile::read(const QString& section, const QString& key) const {
    IniFile file;
    if (path_.isEmpty() || !file.open(path_))
        return QString();
    file.selectGroup(section);
    return file.readText(key);
}

int SettingsFile::readInt(const QString& section, const QString& key, int def) const {
    IniFile file;
    if (path_.isEmpty() || !file.open(path_))
        return def;
    file.selectGroup(section);
    return file.readInt(key, def);
}

bool SettingsFile::write(const QString& section, const QString& key, const QString& value) const {
    if (path_.isEmpty())
        return false;
    IniFile file;
    // If opening fails on a file that exists, the call gives up rather than create over it; only a
    // missing file is created anew.
    if (!file.open(path_) && (QFileInfo::exists(path_) || !file.create(path_)))
        return false;
    file.selectGroup(section);
    file.writeText(key, value);
    return file.close();
}

bool SettingsFile::writeInt(const QString& section, const QString& key, int value) const {
    return write(section, key, QString::number(value));
}

bool SettingsFile::remove(const QString& section, const QString& key) const {
    if (path_.isEmpty())
        return false;
    IniFile file;
    // A file that cannot be opened counts as success only when it does not exist, since the key is
    // then absent anyway.
    if (!file.open(path_))
        return !QFileInfo::exists(path_);
    file.selectGroup(section);
    file.removeKey(key);
    return file.close();
}

}  // namespace bp
