/*
 * Parses key~text language sources line by line into texts kept in source order, plus one error
 * per faulty line. It also encodes texts as UTF-16LE .lng bytes and compares key sets.
 * ParseLanguageSource skips a faulty line and carries on, so one pass reports every error.
 * MissingKeys is how callers check that two sets of keys match.
 */
#include "language_source.h"

#include <QSet>

namespace bp::assetc {

LanguageSource ParseLanguageSource(const QByteArray& utf8, const QString& name) {
    LanguageSource out;
    QString all = QString::fromUtf8(utf8);
    // A leading byte-order mark would otherwise become part of the first key.
    if (all.startsWith(QChar(0xFEFF)))
        all.remove(0, 1);
    const QStringList lines = all.split(QLatin1Char('\n'));
    QSet<QString> seen;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Line numbers are 1-based for messages; the lambda captures this iteration's number by
        // reference.
        const int number = i + 1;
        auto error = [&](const QString& what) {
            out.errors << QStringLiteral("%1:%2: %3").arg(name).arg(number).arg(what);
        };
        // Only a ';' in the first column marks a comment. An indented line starting with ';' goes
        // on to the key checks and fails there on its blanks.
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.contains(QLatin1Char('\r'))) {
            error(QStringLiteral("a CR inside a line would split it in the compiled file"));
            continue;
        }
        // The line splits at the first '~', so a~b~c gives key a and text b~c.
        const int tilde = line.indexOf(QLatin1Char('~'));
        if (tilde < 0) {
            error(QStringLiteral("no \"~\" between key and text"));
            continue;
        }
        const QString key = line.left(tilde);
        const QString text = line.mid(tilde + 1);
        if (key.isEmpty() || key.contains(QLatin1Char(' ')) || key.contains(QLatin1Char('\t'))) {
            error(QStringLiteral("the key must be non-empty and without blanks"));
            continue;
        }
        if (key.startsWith(QLatin1Char(';'))) {
            error(QStringLiteral("a key cannot begin with \";\""));
            continue;
        }
        if (text.startsWith(QLatin1Char(' ')) || text.endsWith(QLatin1Char(' '))) {
            error(QStringLiteral("text of \"%1\" begins or ends with a blank").arg(key));
            continue;
        }
        // The first definition of a key is kept; later ones are only reported.
        if (seen.contains(key)) {
            error(QStringLiteral("key \"%1\" defined twice").arg(key));
            continue;
        }
        seen.insert(key);
        out.texts.push_back({key, text, number});
    }
    return out;
}

QByteArray EncodeLanguageFile(const std::vector<LanguageText>& texts, const QString& comment) {
    QString body;
    QString first = comment;
    // '~' becomes '-' and line breaks are dropped, so the comment stays on one line with no key
    // separator.
    first.replace(QLatin1Char('~'), QLatin1Char('-'));
    first.remove(QLatin1Char('\r'));
    first.remove(QLatin1Char('\n'));
    body += QStringLiteral("; ") + first + QStringLiteral("\r\n");
    for (const LanguageText& t : texts)
        body += t.key + QLatin1Char('~') + t.text + QStringLiteral("\r\n");
    QByteArray out;
    out.reserve(body.size() * 2);
    // Writes each UTF-16 code unit as low byte then high byte. Characters outside the BMP are
    // already two units (a surrogate pair) in QString.
    for (const QChar c : body) {
        out.append(static_cast<char>(c.unicode() & 0xFF));
        out.append(static_cast<char>(c.unicode() >> 8));
    }
    return out;
}

QStringList MissingKeys(const std::vector<LanguageText>& a, const std::vector<LanguageText>& b) {
    QSet<QString> inB;
    for (const LanguageText& t : b)
        inB.insert(t.key);
    QStringList missing;
    // Keeps the order of a, and a key repeated in a is listed once per occurrence.
    for (const LanguageText& t : a) {
        if (!inB.contains(t.key))
            missing << t.key;
    }
    return missing;
}

}  // namespace bp::assetc
