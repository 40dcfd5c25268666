// Sealed data files: a first line with the CRC-32 of the rest of the file, put in front of saved
// .conf and .cal files and checked before they are loaded.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>

namespace bp {

// CRC-32 as zlib computes it (reflected IEEE 802.3 polynomial, start FFFFFFFF, final inversion),
// continued from `crc` (0 to start).
std::uint32_t Crc32(QByteArrayView bytes, std::uint32_t crc = 0);
// Eight lower-case hexadecimal digits, left-padded with "0".
QByteArray Crc32Text(std::uint32_t crc);

// The sealed form of a file's bytes: checksum line, CR LF, then the bytes unchanged.
QByteArray SealBytes(QByteArrayView unsealed);
// Whether sealed bytes are accepted: a first line of exactly 8 characters equal to the checksum
// text of everything from byte 10 on, or a first line "9753".
bool CheckSealedBytes(QByteArrayView bytes);

// Seals the file in place (atomically, through a uniquely named temporary file in the same
// folder). 1 on success, 0 when the file cannot be read or replaced (it is then unchanged).
int SealDataFile(const QString& path);
// 1 when the file is accepted, 0 otherwise (also when it cannot be opened or is too short).
int CheckDataFile(const QString& path);

}  // namespace bp
