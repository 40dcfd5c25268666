/*
 * Writes and reads DfuSe firmware files: an 11-byte prefix, targets with their elements, and a
 * 16-byte suffix ending in a CRC over every byte before it. BuildDfuSeFile always writes a single
 * target. ParseDfuSeFile checks the suffix, the prefix size field and each target's sizes. It
 * accepts several targets but keeps only the first target's elements and alternate setting.
 */
#include "transfer/dfuse_file.h"

#include <zlib.h>

#include <cstring>

namespace bp {

namespace {

// Prefix: "DfuSe" 5 + version 1 + size 4 + target count 1 = 11. Target prefix: "Target" 6 + alt 1
// + name flag 4 + name 255 + size 4 + element count 4 = 274. Suffix: four 16-bit fields 8 + "UFD"
// 3 + length 1 + CRC 4 = 16.
constexpr int kPrefixSize = 11;
constexpr int kTargetPrefixSize = 274;
constexpr int kSuffixSize = 16;

// All multi-byte values are little-endian, lowest byte first.
void Put32(QByteArray& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}
void Put16(QByteArray& b, std::uint16_t v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>(v >> 8));
}
std::uint32_t Get32(const QByteArray& b, qsizetype at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
    }
    return v;
}
std::uint16_t Get16(const QByteArray& b, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      (static_cast<std::uint8_t>(b[at + 1]) << 8));
}
// The DFU suffix CRC: CRC-32 without the final inversion.
std::uint32_t SuffixCrc(const char* data, qsizetype size) {
    return ~static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

}  // namespace

QByteArray BuildDfuSeFile(const DfuSeImage& image) {
    QByteArray target;
    target.append("Target", 6);
    target.append(static_cast<char>(image.alternateSetting));
    Put32(target, 0);  // not named
    target.append(QByteArray(255, '\0'));
    QByteArray elements;
    for (const DfuSeElement& e : image.elements) {
        Put32(elements, e.address);
        Put32(elements, static_cast<std::uint32_t>(e.data.size()));
        elements.append(e.data);
    }
    Put32(target, static_cast<std::uint32_t>(elements.size()));
    Put32(target, static_cast<std::uint32_t>(image.elements.size()));
    target.append(elements);

    QByteArray file;
    file.append("DfuSe", 5);
    file.append('\x01');
    // The prefix size counts the prefix and the target but not the suffix; ParseDfuSeFile compares
    // it with the file size minus 16.
    Put32(file, static_cast<std::uint32_t>(kPrefixSize + target.size()));
    file.append('\x01');  // one target
    file.append(target);
    Put16(file, image.deviceVersion);
    Put16(file, image.productId);
    Put16(file, image.vendorId);
    Put16(file, 0x011A);
    file.append("UFD", 3);
    file.append(static_cast<char>(kSuffixSize));
    // The CRC covers every byte written so far, which is the whole file except its own four bytes.
    Put32(file, SuffixCrc(file.constData(), file.size()));
    return file;
}

bool ParseDfuSeFile(const QByteArray& file, DfuSeImage& image) {
    if (file.size() < kPrefixSize + kSuffixSize || !file.startsWith("DfuSe") || file[5] != 1) {
        return false;
    }
    // suffix is the offset of the 16-byte suffix: device version, product and vendor sit at +0, +2
    // and +4, "UFD" at +8, the length at +11 and the CRC at +12.
    const qsizetype suffix = file.size() - kSuffixSize;
    if (std::memcmp(file.constData() + suffix + 8, "UFD", 3) != 0 ||
        static_cast<std::uint8_t>(file[suffix + 11]) != kSuffixSize ||
        Get32(file, suffix + 12) != SuffixCrc(file.constData(), file.size() - 4)) {
        return false;
    }
    if (Get32(file, 6) != static_cast<std::uint32_t>(suffix)) {
        return false;
    }
    const int targets = static_cast<std::uint8_t>(file[10]);
    qsizetype at = kPrefixSize;
    DfuSeImage out;
    out.deviceVersion = Get16(file, suffix);
    out.productId = Get16(file, suffix + 2);
    out.vendorId = Get16(file, suffix + 4);
    for (int t = 0; t < targets; ++t) {
        if (at + kTargetPrefixSize > suffix || std::memcmp(file.constData() + at, "Target", 6)) {
            return false;
        }
        // Offsets 266 and 270 hold the target's element-bytes size and element count, after the 6
        // + 1 + 4 + 255 bytes before them.
        const std::uint32_t size = Get32(file, at + 266);
        const std::uint32_t count = Get32(file, at + 270);
        const std::uint8_t alt = static_cast<std::uint8_t>(file[at + 6]);
        at += kTargetPrefixSize;
        const qsizetype end = at + static_cast<qsizetype>(size);
        if (size > static_cast<std::uint32_t>(suffix) || end > suffix) {
            return false;
        }
        for (std::uint32_t e = 0; e < count; ++e) {
            if (at + 8 > end) {
                return false;
            }
            const std::uint32_t address = Get32(file, at);
            const std::uint32_t length = Get32(file, at + 4);
            at += 8;
            if (length > static_cast<std::uint32_t>(end - at)) {
                return false;
            }
            // Later targets are walked only to check their bounds; their elements are dropped.
            if (t == 0) {
                out.elements.push_back({address, file.mid(at, length)});
            }
            at += length;
        }
        if (at != end) {
            return false;
        }
        if (t == 0) {
            out.alternateSetting = alt;
        }
    }
    if (at != suffix) {
        return false;
    }
    // image is written only here, so a failed parse leaves the caller's image unchanged.
    image = std::move(out);
    return true;
}

}  // namespace bp
