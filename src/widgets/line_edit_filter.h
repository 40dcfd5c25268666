// Binds the character filter and the decimal point filter to entry fields.
#pragma once

#include <QString>

class QLineEdit;

namespace bp {

// Filters the field on every change of its text (typed, pasted or set by code).
void InstallCharacterFilter(QLineEdit* edit, const QString& allowed, int maxLength = 0);

// Turns every decimal comma into a point on every change of the field's text.
void InstallDecimalPointFilter(QLineEdit* edit);

}  // namespace bp
