/*
 * Builds a LanguageTable by decoding bytes as little-endian 16-bit units, splitting at CR and
 * storing each "key~text" line. It keeps one function-local static table that
 * SetCurrentLanguageTable replaces and LookupText and CurrentLanguageTable read.
 */
#include "files/language.h"

#include "files/file_tools.h"

#include <QDir>
#include <QFile>

namespace bp {

namespace {

void storeLine(QHash<QString, QString>& texts, QStringView line) {
    qsizetype i = 0;
    // Only blanks are stripped, not tabs.
    while (i < line.size() && line[i] == u' ')
        ++i;
    line = line.sliced(i);
    if (line.isEmpty() || line[0] == u';')
        return;
    const qsizetype tilde = line.indexOf(u'~');
    if (tilde < 0)
        return;
    // The key ends at the first "~", so "A~b~c" stores "b~c" under "A". insert replaces an earlier
    // entry, so the later definition wins.
    texts.insert(line.first(tilde).toString(), line.sliced(tilde + 1).toString());
}

LanguageTable& currentTable() {
    static LanguageTable table;
    return table;
}

}  // namespace

int LanguageTable::loadBytes(QByteArrayView bytes) {
    texts_.clear();
    texts_.reserve(512);
    QString line;
    // Integer division drops an odd last byte; the bytes 0x41 0x00 give "A".
    const qsizetype units = bytes.size() / 2;
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t c = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                 static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
        if (c == u'\n')
            continue;
        if (c == u'\r') {
            storeLine(texts_, line);
            line.clear();
        } else {
            line.append(QChar(c));
        }
    }
    // The last line needs no closing CR to be stored.
    storeLine(texts_, line);
    return size();
}

int LanguageTable::load(const QString& path, QString* message) {
    const std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxTextFileBytes);
    if (!bytes) {
        if (message)
            *message = LanguageNotFoundMessage(path);
        // On failure texts_ is left untouched, so the returned size is that of the previous table.
        return size();
    }
    return loadBytes(*bytes);
}

bool IsPlainLanguageFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

QString LanguageNotFoundMessage(const QString& path) {
    return QDir::current().absoluteFilePath(path) + QStringLiteral(" not found");
}

QStringList LanguageList(const QString& folder) {
    QStringList names;
    const QStringList files =
        QDir(folder).entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        names.append(f.section(u'.', 0, 0));
    return names;
}

void SetCurrentLanguageTable(LanguageTable table) {
    currentTable() = std::move(table);
}

const LanguageTable& CurrentLanguageTable() {
    return currentTable();
}

QString LookupText(const QString& key) {
    return currentTable().lookup(key);
}

}  // namespace bp
