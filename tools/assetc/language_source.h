// Language sources (UTF-8, one "key~text" line per text) and their compiled form, the UTF-16LE
// .lng file with CR LF line ends that the program loads.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace bp::assetc {

struct LanguageText {
    QString key;
    QString text;
    int line = 0;  // 1-based line in the source, for messages
};

struct LanguageSource {
    std::vector<LanguageText> texts;  // in source order
    QStringList errors;               // "name:line: what is wrong"
};

// Reads a source. Empty lines and lines starting with ";" are comments. Every other line must be
// "key~text": a non-empty key without blanks, and a text (which may contain "~"). A duplicate key,
// a line without "~", a blank at the start of the text or a text ending in a blank is an error,
// because the loader would silently keep such blanks as part of key or text.
LanguageSource ParseLanguageSource(const QByteArray& utf8, const QString& name);

// The .lng bytes: no byte-order mark (the loader expects none), a first comment line without
// "~" (so that a mark added by an editor can never become part of a key), then one "key~text"
// line per text, all ended with CR LF.
QByteArray EncodeLanguageFile(const std::vector<LanguageText>& texts, const QString& comment);

// Keys of `a` missing from `b`.
QStringList MissingKeys(const std::vector<LanguageText>& a, const std::vector<LanguageText>& b);

}  // namespace bp::assetc
