/*
 * Implements the entry-field filter as pure functions on a FilterState. ApplyCharacterFilter
 * either truncates to maxLength, or turns commas into points for decimal sets and drops characters
 * outside the set. It records each dropped index so the caret and selection can be moved back.
 * Caret and selection are finally clamped to the new text length.
 */
#include "files/input_filter.h"

#include <QList>

namespace bp {

namespace {

bool isDecimalSet(const QString& allowed) {
    // Matches only the exact decimal set strings, compared by content.
    return allowed == QLatin1String(charset::kDecimal) ||
           allowed == QLatin1String(charset::kSignedDecimal);
}

// Moves a position left by the number of characters removed before it.
int shifted(int pos, const QList<int>& removed) {
    // Example: removed = {1, 3} and pos = 4 gives 2.
    int n = 0;
    for (int r : removed) {
        if (r < pos)
            ++n;
    }
    return pos - n;
}

}  // namespace

bool IsAllowedCharacter(QChar c, const QString& allowed) {
    // The name set is a marker string compared as a whole, not a list of characters.
    if (allowed == QLatin1String(charset::kName)) {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
               u == ' ' || u == '\\' || u == '-' || u == '_' || u == '~' || u == '.';
    }
    return allowed.contains(c);
}

FilterState ApplyCharacterFilter(const FilterState& in, const QString& allowed, int maxLength) {
    FilterState out = in;
    if (maxLength > 0 && in.text.size() > maxLength) {
        // A cut text is not filtered for characters; caret and selection are only clamped below.
        out.text = in.text.left(maxLength);
    } else {
        QString text = in.text;
        if (isDecimalSet(allowed))
            text.replace(QLatin1Char(','), QLatin1Char('.'));
        QString kept;
        kept.reserve(text.size());
        QList<int> removed;
        for (int i = 0; i < text.size(); ++i) {
            if (IsAllowedCharacter(text[i], allowed)) {
                kept.append(text[i]);
            } else {
                removed.append(i);
            }
        }
        out.text = kept;
        // The end is shifted separately from the start, so removed characters inside the selection
        // shorten it. With digits, "1x2" fully selected becomes "12" with length 2.
        const int selEnd = shifted(in.selectionStart + in.selectionLength, removed);
        out.caret = shifted(in.caret, removed);
        out.selectionStart = shifted(in.selectionStart, removed);
        out.selectionLength = selEnd - out.selectionStart;
    }
    const int len = static_cast<int>(out.text.size());
    out.caret = qBound(0, out.caret, len);
    out.selectionStart = qBound(0, out.selectionStart, len);
    out.selectionLength = qBound(0, out.selectionLength, len - out.selectionStart);
    return out;
}

FilterState ApplyDecimalPointFilter(const FilterState& in) {
    FilterState out = in;
    out.text.replace(QLatin1Char(','), QLatin1Char('.'));
    return out;
}

}  // namespace bp
