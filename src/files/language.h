// The language text table: loading a .lng file, looking texts up by key, the list of languages
// in a folder, and the one process-wide table every window reads its texts from.
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

namespace bp {

// A .lng file is UTF-16LE without a byte order mark (a leading mark becomes part of the first
// line). Lines end at CR; LF is skipped wherever it occurs. Leading blanks of a line are removed,
// trailing blanks kept. ";" first means a comment. Otherwise "key~text" defines a text: the key is
// everything before the first "~" (blanks included), the text everything after it. Lines without
// "~" are ignored; a later definition of a key wins; keys are case-sensitive.
class LanguageTable {
public:
    // Loads a file: on success the table is cleared and refilled, and the number of texts is
    // returned. When the file cannot be opened (or is no regular file of at most
    // kMaxTextFileBytes) the table stays as it was, its size is returned
    // and `message` (if given) receives LanguageNotFoundMessage(path) for the caller to show.
    int load(const QString& path, QString* message = nullptr);
    // The same from the file's bytes (an odd last byte is ignored). Returns the number of texts.
    int loadBytes(QByteArrayView bytes);

    // The text of `key`, or an empty text when the key is not in the table.
    QString lookup(const QString& key) const { return texts_.value(key); }
    bool contains(const QString& key) const { return texts_.contains(key); }
    int size() const { return static_cast<int>(texts_.size()); }
    void clear() { texts_.clear(); }

private:
    QHash<QString, QString> texts_;
};

// A language setting names a file inside the languages folder: no folder part, not "." or "..".
bool IsPlainLanguageFileName(const QString& name);

// "<where the file was looked for> not found": the path made absolute against the working
// directory (an absolute path stays as it is).
QString LanguageNotFoundMessage(const QString& path);

// The language names of a folder: of every "*.lng" file the name before its first ".", sorted.
QStringList LanguageList(const QString& folder);

// The process-wide table, set once at start-up and only read afterwards (user-interface thread).
void SetCurrentLanguageTable(LanguageTable table);
const LanguageTable& CurrentLanguageTable();

// The current table's text of `key` (empty when missing). Call it with a string literal,
// LookupText("MainTitle"): a source scan checks that every language file defines every key used.
QString LookupText(const QString& key);

// Marks a string literal as a language key that is stored now and looked up later, for example
// the caption key of a button: LangKey("MonitorTitle"). Returns the key unchanged.
constexpr const char* LangKey(const char* key) {
    return key;
}

}  // namespace bp
