// Access to the application's settings file, one key at a time: every read, write or removal
// opens the file, does its one operation and closes it again, so nothing is cached and a value
// written anywhere is seen at once everywhere.
#pragma once

#include <QString>

namespace bp {

// Holds the path of the selected settings file. Plain value: the application keeps one and hands
// it by reference to whoever reads or writes settings; tests build their own on a temporary file.
//
//   SettingsFile settings;
//   settings.select(path);                        // creates the file empty when missing
//   settings.write("Settings", "Language", "English.lng");
//   QString lang = settings.read("Settings", "Language");   // "" when missing
//   int size = settings.readInt("Logfile", "MaxSize", 0);   // default when missing, 0 when junk
//
// Failures are silent by design: a file that cannot be opened reads as empty texts (or the
// default) and loses writes; the write/remove results only say whether the change reached disk.
class SettingsFile {
public:
    // Name of the fallback file in the working directory.
    static constexpr const char* kFallbackName = "App.ini";

    SettingsFile() = default;
    explicit SettingsFile(const QString& path) { select(path); }

    // Remembers the path (empty: "App.ini" in the current working directory, made absolute now)
    // and creates the file empty when none exists. True when the file exists afterwards.
    bool select(const QString& path);
    // The selected file's path (absolute when the fallback was chosen); empty before select().
    const QString& path() const { return path_; }

    // The stored text, or an empty text when the file, section or key is missing.
    QString read(const QString& section, const QString& key) const;
    // The stored integer: `def` when the file, section or key is missing, 0 when not a number.
    int readInt(const QString& section, const QString& key, int def = 0) const;
    // Stores the text, creating the section and key as needed (and the file, if it vanished).
    bool write(const QString& section, const QString& key, const QString& value) const;
    bool writeInt(const QString& section, const QString& key, int value) const;
    // Removes the key; true when it is gone afterwards.
    bool remove(const QString& section, const QString& key) const;

private:
    QString path_;
};

}  // namespace bp
