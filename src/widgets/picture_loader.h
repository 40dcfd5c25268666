// Loading the pictures of buttons and windows: PNG through libpng, every other format (ICO, BMP,
// GIF, ...) through Qt's image readers. A file that cannot be decoded gives no picture.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace bp {

// Largest width or height accepted; bigger pictures are refused rather than allocated.
inline constexpr int kMaxPictureSide = 8192;

// Decodes PNG bytes with libpng into a premultiplied 32-bit picture. Null when the bytes are not
// a complete, valid PNG within kMaxPictureSide.
QImage DecodePng(const QByteArray& bytes);

// Decodes a picture from bytes: PNG (by its signature) through libpng, anything else through
// Qt's readers (the first image of an ICO). Null when nothing can be decoded.
QImage DecodePicture(const QByteArray& bytes);

// Reads and decodes a file. Null when it cannot be read or decoded.
QImage LoadPicture(const QString& path);

}  // namespace bp
