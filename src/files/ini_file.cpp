/*
 * Parses the key-value text format into an IniDocument of groups and items and writes it back as
 * UTF-8 with a byte order mark and CR LF line ends. IniFile wraps one such document. Each read or
 * write looks up the selected group name again, and each change sets the dirty flag. close (also
 * called by open, create and the destructor) rewrites the whole file through QSaveFile only when
 * that flag is set, then resets every member. A file read as ISO 8859-1 is therefore written back
 * as UTF-8.
 */
#include "files/ini_file.h"

#include "files/file_tools.h"

#include <QFile>
#include <QSaveFile>
#include <limits>

namespace bp {

namespace {

constexpr char kBom[] = "\xEF\xBB\xBF";
// Three, not sizeof(kBom), which would also count the terminating zero.
constexpr qsizetype kBomSize = 3;

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimmedLeft(QStringView s) {
    qsizetype i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    return s.mid(i);
}

QStringView trimmedRight(QStringView s) {
    qsizetype n = s.size();
    while (n > 0 && isBlank(s[n - 1]))
        --n;
    return s.left(n);
}

bool startsWithBom(QByteArrayView b) {
    return b.size() >= kBomSize && b.first(kBomSize) == QByteArrayView(kBom, kBomSize);
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Length of the checksum line plus its line end when the bytes begin with a checksum line that
// is directly followed by the byte order mark; 0 otherwise.
qsizetype sealPrefixLength(QByteArrayView b) {
    qsizetype n = 0;
    // At most 9 characters are scanned: any longer first line stops at 9 and so matches neither
    // form.
    while (n < b.size() && n < 9 && b[n] != '\r' && b[n] != '\n')
        ++n;
    const QByteArrayView line = b.first(n);
    bool checksum = line == QByteArrayView("9753");
    // Example: "0a1B2c3D" CR LF then the mark gives n = 8, all hex digits, end = 10, and 10 is
    // returned; Parse then skips 10 + 3 bytes.
    if (n == 8) {
        checksum = true;
        for (char c : line)
            checksum = checksum && isHexDigit(c);
    }
    // Without a line end behind the candidate line there is nothing to be followed by the mark.
    if (!checksum || n >= b.size())
        return 0;
    qsizetype end = n + 1;
    // The first line-end character is always skipped; a CR followed by LF skips the LF too.
    if (b[n] == '\r' && end < b.size() && b[end] == '\n')
        ++end;
    return startsWithBom(b.sliced(end)) ? end : 0;
}

QString oneLine(const QString& s) {
    QString out = s;
    out.replace(u'\r', u' ');
    out.replace(u'\n', u' ');
    return out;
}

void appendLine(QByteArray& out, const QString& line) {
    out += line.toUtf8();
    out += "\r\n";
}

}  // namespace

// Starting with one unnamed group means groups_.last() always exists while parsing and index 0 is
// the leading part.
IniDocument::IniDocument() : groups_{IniGroup{}} {}

IniDocument IniDocument::Parse(QByteArrayView bytes) {
    IniDocument doc;
    QString text;
    // With the mark first, encoding_ keeps its default Utf8.
    if (startsWithBom(bytes)) {
        text = QString::fromUtf8(bytes.sliced(kBomSize));
    } else if (const qsizetype seal = sealPrefixLength(bytes); seal > 0) {
        text = QString::fromUtf8(bytes.sliced(seal + kBomSize));
    } else {
        doc.encoding_ = IniEncoding::Latin1;
        text = QString::fromLatin1(bytes);
    }

    const QStringView all(text);
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype end = pos;
        while (end < all.size() && all[end] != u'\r' && all[end] != u'\n')
            ++end;
        const QStringView line = trimmedLeft(all.sliced(pos, end - pos));
        pos = end;
        // Exactly one line end is consumed here (CR LF, CR or LF); a second one yields an empty
        // line that is skipped below.
        if (pos < all.size() && all[pos++] == u'\r' && pos < all.size() && all[pos] == u'\n')
            ++pos;  // CR LF

        if (line.isEmpty())
            continue;
        if (line[0] == u';') {
            // A comment joins the last group opened so far, or the leading part before any group
            // line.
            doc.groups_.last().items.append(
                IniItem{true, QString(), trimmedLeft(line.sliced(1)).toString()});
        } else if (line[0] == u'[') {
            QStringView name = line.sliced(1);
            const qsizetype close = name.indexOf(u']');
            // "[ Name ] rest" gives "Name"; without "]" the rest of the line is the name.
            if (close >= 0)
                name = name.first(close);
            doc.groups_.append(IniGroup{trimmedRight(trimmedLeft(name)).toString(), {}});
        } else {
            const qsizetype eq = line.indexOf(u'=');
            IniItem item;
            if (eq < 0) {
                // A line without "=" becomes a key with an empty value.
                item.key = trimmedRight(line).toString();
            } else {
                item.key = trimmedRight(line.first(eq)).toString();
                item.value = trimmedRight(trimmedLeft(line.sliced(eq + 1))).toString();
            }
            doc.groups_.last().items.append(std::move(item));
        }
    }
    return doc;
}

QByteArray IniDocument::serialize(bool groupSeparator) const {
    QByteArray out(kBom, kBomSize);
    out += "\r\n";
    for (qsizetype g = 0; g < groups_.size(); ++g) {
        const IniGroup& group = groups_[g];
        if (g > 0) {
            // The check g > 1 keeps the separator away from the first named group, which directly
            // follows the leading part.
            if (groupSeparator && g > 1)
                out += "\r\n";
            appendLine(out, u'[' + group.name + u']');
        }
        for (const IniItem& item : group.items) {
            if (item.isComment)
                appendLine(out, QStringLiteral("; ") + item.value);
            else
                appendLine(out, item.key + QStringLiteral(" = ") + item.value);
        }
    }
    return out;
}

int IniDocument::findGroup(QStringView name) const {
    // Starting at 1 keeps the unnamed leading part from being found, even by an empty name.
    for (qsizetype g = 1; g < groups_.size(); ++g) {
        if (name.compare(groups_[g].name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(g);
    }
    return -1;
}

int IniDocument::addGroup(const QString& name) {
    // Line breaks become blanks so the name stays on its group line.
    groups_.append(IniGroup{oneLine(name), {}});
    return static_cast<int>(groups_.size() - 1);
}

std::optional<QString> IniDocument::value(int group, QStringView key) const {
    if (group < 0 || group >= groups_.size())
        return std::nullopt;
    for (const IniItem& item : groups_[group].items) {
        if (!item.isComment && key.compare(item.key, Qt::CaseInsensitive) == 0)
            return item.value;
    }
    return std::nullopt;
}

void IniDocument::setValue(int group, const QString& key, const QString& value) {
    if (group < 0 || group >= groups_.size())
        return;
    for (IniItem& item : groups_[group].items) {
        // Only the first match is updated; later duplicates stay, and value() also returns the
        // first.
        if (!item.isComment && QStringView(key).compare(item.key, Qt::CaseInsensitive) == 0) {
            item.value = oneLine(value);
            return;
        }
    }
    groups_[group].items.append(IniItem{false, oneLine(key), oneLine(value)});
}

bool IniDocument::remove(int group, QStringView key) {
    if (group < 0 || group >= groups_.size())
        return false;
    // removeIf returns how many items it removed, so every duplicate goes and the result says
    // whether any did.
    return groups_[group].items.removeIf([key](const IniItem& item) {
        return !item.isComment && key.compare(item.key, Qt::CaseInsensitive) == 0;
    }) > 0;
}

int ParseIniInt(QStringView value) {
    value = trimmedLeft(value);  // values set in memory are not trimmed until written and read
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == u'-' || value[i] == u'+')) {
        negative = value[i] == u'-';
        ++i;
    }
    constexpr long long kMax = std::numeric_limits<int>::max();
    constexpr long long kMin = std::numeric_limits<int>::min();
    long long n = 0;
    for (; i < value.size() && value[i] >= u'0' && value[i] <= u'9'; ++i) {
        n = n * 10 + (value[i].unicode() - u'0');
        // Capping at kMax + 1 stops overflow and still lets "-2147483648" reach the int minimum
        // exactly. "-99999999999" gives the minimum, "+99999999999" the maximum and "abc" gives 0.
        if (n > kMax + 1)
            n = kMax + 1;  // saturated; more digits change nothing
    }
    if (negative)
        return static_cast<int>(-n < kMin ? kMin : -n);
    return static_cast<int>(n > kMax ? kMax : n);
}

IniFile::~IniFile() {
    close();
}

bool IniFile::open(const QString& path, bool groupSeparator) {
    // Closing first may write out the previously open file's changes.
    close();
    // Only a regular file of a sensible size: a device or FIFO named by mistake (or on purpose)
    // would block or fill the memory.
    const std::optional<QByteArray> bytes = ReadRegularFile(path, kMaxTextFileBytes);
    if (!bytes)
        return false;
    doc_ = IniDocument::Parse(*bytes);
    path_ = path;
    separator_ = groupSeparator;
    selected_.reset();
    dirty_ = false;
    open_ = true;
    return true;
}

bool IniFile::create(const QString& path, bool groupSeparator) {
    close();
    QSaveFile file(path);
    const IniDocument empty;
    // The empty document is written at once (mark and CR LF), so the file exists even if nothing
    // is ever written.
    if (!file.open(QIODevice::WriteOnly) || file.write(empty.serialize(groupSeparator)) < 0 ||
        !file.commit())
        return false;
    doc_ = empty;
    path_ = path;
    separator_ = groupSeparator;
    selected_.reset();
    dirty_ = false;
    open_ = true;
    return true;
}

void IniFile::selectGroup(const QString& name) {
    selected_ = name;
}

int IniFile::groupForWrite() {
    // Without a selection, writes go to the leading part.
    if (!selected_)
        return 0;
    const int g = doc_.findGroup(*selected_);
    // A missing group is created only on a write; reads of it just fall back to the default.
    return g >= 0 ? g : doc_.addGroup(*selected_);
}

QString IniFile::readText(const QString& key, const QString& def) const {
    if (!open_)
        return def;
    // findGroup returns -1 for a missing group, which value() rejects, so the default is returned.
    const int g = selected_ ? doc_.findGroup(*selected_) : 0;
    return doc_.value(g, key).value_or(def);
}

int IniFile::readInt(const QString& key, int def) const {
    if (!open_)
        return def;
    const int g = selected_ ? doc_.findGroup(*selected_) : 0;
    const std::optional<QString> v = doc_.value(g, key);
    return v ? ParseIniInt(*v) : def;
}

void IniFile::writeText(const QString& key, const QString& value) {
    if (!open_)
        return;
    doc_.setValue(groupForWrite(), key, value);
    dirty_ = true;
}

void IniFile::writeInt(const QString& key, int value) {
    writeText(key, QString::number(value));
}

void IniFile::removeKey(const QString& key) {
    if (!open_)
        return;
    const int g = selected_ ? doc_.findGroup(*selected_) : 0;
    if (doc_.remove(g, key))
        dirty_ = true;
}

bool IniFile::close() {
    if (!open_)
        return true;
    bool ok = true;
    if (dirty_) {
        QSaveFile file(path_);
        // QSaveFile writes to a temporary file and replaces the target only on commit; on failure
        // the old file stays.
        ok = file.open(QIODevice::WriteOnly) && file.write(doc_.serialize(separator_)) >= 0 &&
             file.commit();
    }
    // The state is reset even when the write failed, so unsaved edits are discarded either way.
    open_ = false;
    dirty_ = false;
    doc_ = IniDocument();
    path_.clear();
    selected_.reset();
    return ok;
}

}  // namespace bp
