// The DfuSe firmware file (.dfu): a prefix, targets made of memory elements, and the DFU suffix
// with its CRC. The firmware tool writes uploads in it and checks downloads against it; the
// program only checks a file before offering to download it.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

namespace bp {

struct DfuSeElement {
    std::uint32_t address = 0;
    QByteArray data;
};

struct DfuSeImage {
    std::uint8_t alternateSetting = 0;
    std::vector<DfuSeElement> elements;
    std::uint16_t vendorId = 0x0483;
    std::uint16_t productId = 0xDF11;
    std::uint16_t deviceVersion = 0xFFFF;
};

// One target holding the image's elements.
QByteArray BuildDfuSeFile(const DfuSeImage& image);

// Parses and checks a file (signatures, sizes, suffix CRC). Only the first target's elements are
// kept. False on anything malformed.
bool ParseDfuSeFile(const QByteArray& file, DfuSeImage& image);

}  // namespace bp
