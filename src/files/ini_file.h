// The key-value text format of the settings file and of the .conf, .cal and .proj files: a pure
// parser/writer (bytes <-> IniDocument) and IniFile, which opens, edits and atomically rewrites
// one.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace bp {

// File layout, as written:
//   EF BB BF CR LF                  (UTF-8 byte order mark, then an empty first line)
//   [Group] CR LF
//   key = value CR LF
//   ; comment CR LF
// With the group-separator option one empty line precedes every group except the first.
//
// Reading: leading blanks/tabs of a line are skipped, empty lines are ignored, a key ends at "="
// (or the line end) without trailing blanks/tabs, a value starts behind "=" and its blanks/tabs
// and loses trailing blanks/tabs. Group and key names compare without regard to case. Lines may
// end in CR LF, LF or CR. A file that does not begin with the byte order mark is ISO 8859-1.
// Exception: a checksum line in front of the mark (a sealed data file: 8 hexadecimal digits or
// "9753", then the line end, then the mark) still means UTF-8; that line is dropped from the
// document, since any rewrite invalidates it and the writer seals again.

struct IniItem {
    bool isComment = false;
    QString key;    // empty for a comment
    QString value;  // the value, or a comment's text (without ";" and leading blanks)
};

struct IniGroup {
    QString name;  // empty for the part in front of the first group line
    QList<IniItem> items;
};

enum class IniEncoding { Utf8, Latin1 };

class IniDocument {
public:
    // groups()[0] is always the part in front of the first "[...]" line (it has no group line).
    IniDocument();

    static IniDocument Parse(QByteArrayView bytes);
    // The whole file: byte order mark, CR LF, then every group and item.
    QByteArray serialize(bool groupSeparator) const;

    const QList<IniGroup>& groups() const { return groups_; }
    IniEncoding sourceEncoding() const { return encoding_; }

    // Index of the first group of that name (case-insensitive), -1 when none. The leading part
    // (index 0) is never found by name.
    int findGroup(QStringView name) const;
    // Appends a group at the end and returns its index.
    int addGroup(const QString& name);

    // Value of the first entry `key` in group `group`; nullopt when missing.
    std::optional<QString> value(int group, QStringView key) const;
    // Updates the first entry `key` in place, or appends it at the end of the group.
    void setValue(int group, const QString& key, const QString& value);
    // Removes every entry `key` of the group; true when one was removed.
    bool remove(int group, QStringView key);

private:
    QList<IniGroup> groups_;
    IniEncoding encoding_ = IniEncoding::Utf8;
};

// Reads a value as an integer: a leading decimal number with optional sign ("12 ab" -> 12);
// 0 when the value does not begin with a number. Saturates at the 32-bit limits.
int ParseIniInt(QStringView value);

// One open file in the format above. Reads and writes address the selected group (before any
// selection, the part in front of the first group). Closing rewrites the file atomically (via a
// temporary file in the same folder) when anything was written or removed, so a crash or a full
// disk never leaves a truncated file. The destructor closes.
class IniFile {
public:
    IniFile() = default;
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Opens an existing file for reading and writing. False when it cannot be read.
    bool open(const QString& path, bool groupSeparator = false);
    // Creates a new, empty file (replacing one that exists) and opens it. False when it cannot
    // be written.
    bool create(const QString& path, bool groupSeparator = false);
    bool isOpen() const { return open_; }

    // Later reads and writes address this group; writing into a missing group creates it at the
    // end of the file.
    void selectGroup(const QString& name);

    // The text of `key`, or `def` when the key (or group) is missing.
    QString readText(const QString& key, const QString& def = QString()) const;
    // The integer of `key`: `def` when missing, 0 when present but not a number.
    int readInt(const QString& key, int def = 0) const;
    // Line breaks in keys and values are written as blanks (they would split the entry).
    void writeText(const QString& key, const QString& value);
    void writeInt(const QString& key, int value);
    void removeKey(const QString& key);

    // Rewrites the file when anything changed. True when nothing needed writing or the rewrite
    // succeeded; false when it failed (the file on disk is then unchanged).
    bool close();

    const IniDocument& document() const { return doc_; }

private:
    int groupForWrite();

    QString path_;
    IniDocument doc_;
    bool open_ = false;
    bool dirty_ = false;
    bool separator_ = false;
    std::optional<QString> selected_;  // nullopt: the part in front of the first group
};

}  // namespace bp
