#include "station/startup_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "files/settings.h"

namespace bp {

namespace {

QString WithSeparator(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void CreateFolderIfAbsent(const QString& path) {
    if (!QFileInfo::exists(path))
        QDir().mkpath(path);
}

}  // namespace

QString VersionText() {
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
    return dataRoot() + QLatin1Char('/') +
           QLatin1String(kDataFolderNames[static_cast<std::size_t>(folder)]);
}

QString SettingsFilePathIn(const QString& appDataFolder) {
    return appDataFolder + QLatin1String(kProgramName) + QLatin1Char('/') +
           QLatin1String(kProgramName) + QStringLiteral(".ini");
}

void PrepareSettingsFile(SettingsFile& settings, const QString& path) {
    if (!QFileInfo::exists(path))
        QDir().mkpath(QFileInfo(path).absolutePath());
    settings.select(path);
}

QString ResolveDataPath(const SettingsFile& settings, const QString& documentsFolder) {
    const QString stored = settings.read(QStringLiteral("Settings"), QStringLiteral("DataPath"));
    if (!stored.isEmpty() && QFileInfo(WithSeparator(stored)).isDir())
        return stored;
    return documentsFolder;
}

void CreateDataFolders(const QString& dataPath, bool withTeds) {
    const QString root = dataPath + QLatin1String(kProgramName);
    CreateFolderIfAbsent(root);
    const std::size_t count = withTeds ? kDataFolderNames.size() : kDataFolderNames.size() - 1;
    for (std::size_t i = 0; i < count; ++i)
        CreateFolderIfAbsent(root + QLatin1Char('/') + QLatin1String(kDataFolderNames[i]));
}

QString LanguageFileSetting(const SettingsFile& settings) {
    QString language = settings.read(QStringLiteral("Settings"), QStringLiteral("Language"));
    if (language.isEmpty()) {
        language = QLatin1String(kDefaultLanguageFile);
        settings.write(QStringLiteral("Settings"), QStringLiteral("Language"), language);
    }
    return language;
}

StationPaths PrepareStation(const SystemFolderSet& folders, SettingsFile& settings,
                            QString* languageFile) {
    StationPaths paths;
    paths.appDataFolder = folders.appData;
    paths.documentsFolder = folders.documents;
    paths.executableFolder = folders.executable;
    paths.settingsFile = SettingsFilePathIn(folders.appData);
    PrepareSettingsFile(settings, paths.settingsFile);
    paths.dataPath = ResolveDataPath(settings, folders.documents);
    CreateDataFolders(paths.dataPath);
    const QString language = LanguageFileSetting(settings);
    if (languageFile)
        *languageFile = language;
    return paths;
}

}  // namespace bp
