/*
 * Turns raw bytes of the adapter image into display text: character fields, dates and ROM codes.
 * Callers must keep the offset plus the field length inside the image.
 */
#include "config/image_fields.h"

namespace bp::img {

QString Chars(const AdapterImage& image, std::size_t offset, int length) {
    QString text;
    for (int i = 0; i < length && image.bytes[offset + i] != 0; ++i) {
        // Each byte becomes the Unicode character with the same value.
        text += QChar(static_cast<char16_t>(image.bytes[offset + i]));
    }
    return text;
}

QString Date(const AdapterImage& image, std::size_t offset) {
    return DateTextFromBytes(
        DateBytes{image.bytes[offset], image.bytes[offset + 1], image.bytes[offset + 2]});
}

QString RomCode(const AdapterImage& image, std::size_t offset) {
    QString text;
    for (int i = 6; i >= 1; --i) {
        // Each byte gives two zero-padded hex digits, so 0x0A becomes "0A" and six bytes give 12
        // characters.
        text +=
            QStringLiteral("%1").arg(image.bytes[offset + i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text;
}

}  // namespace bp::img
