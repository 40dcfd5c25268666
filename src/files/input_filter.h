// Character filter for entry fields: the pure rule that keeps a field's text within an allowed
// set of characters and a maximum length, with the caret and selection kept in place.
#pragma once

#include <QString>

namespace bp {

// The character sets the entry fields use.
namespace charset {
inline constexpr const char* kDigits = "0123456789";
inline constexpr const char* kSignedDigits = "-0123456789";
inline constexpr const char* kDecimal = ".,0123456789";
inline constexpr const char* kSignedDecimal = "-.,0123456789";
// Letters, digits, blank, "\", "-", "_", "~" and "." (names of files and adapters).
inline constexpr const char* kName = "<name>";
}  // namespace charset

struct FilterState {
    QString text;
    int caret = 0;           // caret position
    int selectionStart = 0;  // start of the selection; equals caret when nothing is selected
    int selectionLength = 0;
};

// Applies the filter once, as on each change of a field's text. With maxLength > 0 a longer text
// is only cut to that length. Otherwise a decimal set turns every "," into "." and every
// character outside the set is removed. Caret and selection keep their place relative to the
// characters that remain.
FilterState ApplyCharacterFilter(const FilterState& in, const QString& allowed, int maxLength = 0);

// True when `c` belongs to the set (handles the name set).
bool IsAllowedCharacter(QChar c, const QString& allowed);

// Decimal point filter: every "," becomes "."; caret and selection stay where they were.
FilterState ApplyDecimalPointFilter(const FilterState& in);

}  // namespace bp
