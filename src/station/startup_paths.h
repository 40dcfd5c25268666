// Program identity and the start-up decisions that need no window: where the settings file and
// the data folders are, which folders are created, and which language file is used.
#pragma once

#include <QString>
#include <array>

namespace bp {

class SettingsFile;

inline constexpr char kProgramName[] = "BoxPilot";
inline constexpr int kMajorVersion = 1;
inline constexpr int kMinorVersion = 16;

// "V1.16": the minor number always with two digits.
QString VersionText();
// "BoxPilot V1.16  - ": every window title is this followed by the text of its title key.
QString TitlePrefix();

// The six folders under the data root, in the order they are created.
enum class DataFolder { Firmware, Project, Configuration, Calibration, Logfiles, Teds };
inline constexpr std::array<const char*, 6> kDataFolderNames = {
    "Firmware", "Project", "Configuration", "Calibration", "Logfiles", "Teds"};

// The default language when the settings name none.
inline constexpr char kDefaultLanguageFile[] = "English.lng";

// Folders the operating system reports, each with a trailing "/" (empty when unknown). Production
// asks the system (SystemFolders); tests build their own.
struct SystemFolderSet {
    QString appData;     // the user's configuration home, for example ~/.config/
    QString documents;   // the user's documents folder
    QString executable;  // the folder of the running program
};
SystemFolderSet SystemFolders();

// Where this run keeps its files. Plain value, built once at start-up and then shared.
struct StationPaths {
    QString appDataFolder;
    QString documentsFolder;
    QString executableFolder;
    QString settingsFile;  // appDataFolder + "BoxPilot/BoxPilot.ini"
    QString dataPath;      // the folder the data root lies in

    // dataPath + "BoxPilot": appended to the value as stored, so a hand-typed DataPath without
    // a trailing separator gives a root beside it rather than inside it.
    QString dataRoot() const { return dataPath + QLatin1String(kProgramName); }
    QString dataFolder(DataFolder folder) const;
    QString languagesFolder() const { return executableFolder + QStringLiteral("Languages/"); }
    QString helpFolder() const { return executableFolder + QStringLiteral("Help/"); }
};

// The settings file path for an application-data folder.
QString SettingsFilePathIn(const QString& appDataFolder);

// Creates the settings folder when the settings file does not exist yet, then selects the file
// (created empty when missing). Failures stay silent: the settings then read as empty texts.
// A settings file beyond kMaxTextFileBytes is damaged: it is renamed to "<path>.damaged" and a
// fresh one started; `damaged` then receives the message that says so.
void PrepareSettingsFile(SettingsFile& settings, const QString& path, QString* damaged = nullptr);

// The data path: Settings/DataPath when it names an existing folder, else the documents folder.
QString ResolveDataPath(const SettingsFile& settings, const QString& documentsFolder);

// Creates the data root and, where nothing exists at their path, its subfolders (all six, or the
// first five when `withTeds` is false). Existing folders and their files are left alone; failures
// are not reported (a later file operation in that folder fails where it happens).
void CreateDataFolders(const QString& dataPath, bool withTeds = true);

// Settings/Language; when empty, "English.lng", which is then written back. A name that is no
// plain file name (a folder part, "..") gives "English.lng" and is left in the file.
QString LanguageFileSetting(const SettingsFile& settings);

// The start-up steps 2 to 8 in order: settings file, data path, data folders, language setting.
// Returns the paths; `languageFile` receives the language file name.
StationPaths PrepareStation(const SystemFolderSet& folders, SettingsFile& settings,
                            QString* languageFile, QString* settingsDamaged = nullptr);

}  // namespace bp
