/*
 * Decides at start-up where this run keeps its files. The system folders are asked for once.
 * PrepareStation then selects the settings file, resolves the data path from it, creates the data
 * folders and reads the language setting, in that order, because the later steps read the selected
 * settings. An oversized settings file is moved aside before it is selected. The remaining
 * functions are small path builders used by the station's paths and by Preferences.
 */
#include "station/startup_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "files/file_tools.h"
#include "files/language.h"
#include "files/settings.h"

namespace bp {

namespace {

QString WithSeparator(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Nothing is done when anything, file or folder, already exists at the path.
void CreateFolderIfAbsent(const QString& path) {
    if (!QFileInfo::exists(path))
        QDir().mkpath(path);
}

}  // namespace

QString VersionText() {
    // The minor number is padded to two digits with zeros: 16 gives "V1.16", and 5 would give
    // "V1.05".
    return QStringLiteral("V%1.%2").arg(kMajorVersion).arg(kMinorVersion, 2, 10, QLatin1Char('0'));
}

QString TitlePrefix() {
    return QLatin1String(kProgramName) + QLatin1Char(' ') + VersionText() + QStringLiteral("  - ");
}

SystemFolderSet SystemFolders() {
    SystemFolderSet folders;
    folders.appData =
        WithSeparator(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
    folders.documents =
        WithSeparator(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    folders.executable = WithSeparator(QCoreApplication::applicationDirPath());
    return folders;
}

QString StationPaths::dataFolder(DataFolder folder) const {
    // For DataFolder::Logfiles (index 4) and data path "/home/u/" this gives
    // "/home/u/BoxPilot/Logfiles"; the enum order must match kDataFolderNames.
    return dataRoot() + QLatin1Char('/') +
           QLatin1String(kDataFolderNames[static_cast<std::size_t>(folder)]);
}

QString SettingsFilePathIn(const QString& appDataFolder) {
    return appDataFolder + QLatin1String(kProgramName) + QLatin1Char('/') +
           QLatin1String(kProgramName) + QStringLiteral(".ini");
}

void PrepareSettingsFile(SettingsFile& settings, const QString& path, QString* damaged) {
    if (!QFileInfo::exists(path))
        QDir().mkpath(QFileInfo(path).absolutePath());
    // Every key read parses the whole file, so a huge one would stall every step; it is taken
    // for damaged, kept aside for whoever wants to look at it, and replaced by a fresh one.
    const QFileInfo info(path);
    if (info.isFile() && info.size() > kMaxTextFileBytes) {
        const QString kept = path + QStringLiteral(".damaged");
        // An older kept copy is removed first because QFile::rename does not overwrite an existing
        // target.
        QFile::remove(kept);
        // The message is set only when the rename succeeded and a receiver was given; a failed
        // rename leaves the oversized file where it is.
        if (QFile::rename(path, kept) && damaged != nullptr)
            *damaged = QStringLiteral(
                           "The settings file %1 is damaged (%2 bytes). It was kept as "
                           "%3 and a new one started.")
                           .arg(path)
                           .arg(info.size())
                           .arg(kept);
    }
    // The file is selected in every case, after any rename, so reads then start from the fresh
    // file.
    settings.select(path);
}

QString ResolveDataPath(const SettingsFile& settings, const QString& documentsFolder) {
    const QString stored = settings.read(QStringLiteral("Settings"), QStringLiteral("DataPath"));
    // The check appends the separator, but the stored text is returned unchanged.
    if (!stored.isEmpty() && QFileInfo(WithSeparator(stored)).isDir())
        return stored;
    return documentsFolder;
}

void CreateDataFolders(const QString& dataPath, bool withTeds) {
    const QString root = dataPath + QLatin1String(kProgramName);
    CreateFolderIfAbsent(root);
    // With withTeds false the count is 5, which leaves out "Teds", the last name.
    const std::size_t count = withTeds ? kDataFolderNames.size() : kDataFolderNames.size() - 1;
    for (std::size_t i = 0; i < count; ++i)
        CreateFolderIfAbsent(root + QLatin1Char('/') + QLatin1String(kDataFolderNames[i]));
}

QString LanguageFileSetting(const SettingsFile& settings) {
    QString language = settings.read(QStringLiteral("Settings"), QStringLiteral("Language"));
    // A name with a folder part would reach out of the languages folder.
    if (!language.isEmpty() && !IsPlainLanguageFileName(language))
        return QLatin1String(kDefaultLanguageFile);
    // An empty setting falls back to the default and writes it back, so the next start finds it in
    // the file. A rejected name above also gives the default but is not written.
    if (language.isEmpty()) {
        language = QLatin1String(kDefaultLanguageFile);
        settings.write(QStringLiteral("Settings"), QStringLiteral("Language"), language);
    }
    return language;
}

StationPaths PrepareStation(const SystemFolderSet& folders, SettingsFile& settings,
                            QString* languageFile, QString* settingsDamaged) {
    StationPaths paths;
    paths.appDataFolder = folders.appData;
    paths.documentsFolder = folders.documents;
    paths.executableFolder = folders.executable;
    paths.settingsFile = SettingsFilePathIn(folders.appData);
    // The settings file must be selected before the data path and the language are read from it.
    PrepareSettingsFile(settings, paths.settingsFile, settingsDamaged);
    paths.dataPath = ResolveDataPath(settings, folders.documents);
    CreateDataFolders(paths.dataPath);
    const QString language = LanguageFileSetting(settings);
    if (languageFile)
        *languageFile = language;
    return paths;
}

}  // namespace bp
