// Windows icon files (.ico) written from QImages: one 32-bit BMP-in-ICO entry per image, with
// straight alpha and the 1-bit transparency mask that older readers rely on.
#pragma once

#include <QByteArray>
#include <QImage>

#include <vector>

namespace bp::assetc {

// Encodes the images as one icon file; every image must be 1..256 pixels square or not. Returns an
// empty array when there is no image or one is null or too large.
QByteArray EncodeIco(const std::vector<QImage>& images);

}  // namespace bp::assetc
