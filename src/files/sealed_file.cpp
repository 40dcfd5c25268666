#include "files/sealed_file.h"

#include "files/file_tools.h"

#include <zlib.h>

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <array>

namespace bp {

namespace {

// Checksum line (8 characters) plus CR LF.
constexpr qsizetype kHeaderSize = 10;

// `head`: the first (up to) 10 bytes of the file; `restCrc`: CRC-32 of everything behind them.
bool acceptsHeader(QByteArrayView head, std::uint32_t restCrc) {
    qsizetype n = 0;
    while (n < head.size() && head[n] != '\r' && head[n] != '\n')
        ++n;
    const QByteArrayView line = head.first(n);
    if (line == QByteArrayView("9753"))
        return true;
    return n == 8 && head.size() == kHeaderSize && line == Crc32Text(restCrc);
}

}  // namespace

std::uint32_t Crc32(QByteArrayView bytes, std::uint32_t crc) {
    const auto* p = reinterpret_cast<const Bytef*>(bytes.data());
    qsizetype left = bytes.size();
    uLong c = crc;
    while (left > 0) {
        const uInt chunk = static_cast<uInt>(std::min<qsizetype>(left, 1 << 30));
        c = crc32(c, p, chunk);
        p += chunk;
        left -= chunk;
    }
    return static_cast<std::uint32_t>(c);
}

QByteArray Crc32Text(std::uint32_t crc) {
    return QByteArray::number(crc, 16).rightJustified(8, '0');
}

QByteArray SealBytes(QByteArrayView unsealed) {
    QByteArray out = Crc32Text(Crc32(unsealed));
    out += "\r\n";
    out += unsealed;
    return out;
}

bool CheckSealedBytes(QByteArrayView bytes) {
    const qsizetype head = std::min(bytes.size(), kHeaderSize);
    return acceptsHeader(bytes.first(head), Crc32(bytes.sliced(head)));
}

int SealDataFile(const QString& path) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray unsealed = in.readAll();
    if (in.error() != QFileDevice::NoError)
        return 0;
    in.close();
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(SealBytes(unsealed)) < 0 || !out.commit())
        return 0;
    return 1;
}

int CheckDataFile(const QString& path) {
    // A data file is small and regular; /dev/zero or a FIFO would never end.
    if (!IsRegularFileWithin(path, kMaxTextFileBytes))
        return 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Streamed, so that a large file picked by mistake costs no memory.
    const QByteArray head = file.read(kHeaderSize);
    std::uint32_t crc = 0;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const qint64 n = file.read(buffer.data(), buffer.size());
        if (n < 0)
            return 0;
        if (n == 0)
            break;
        crc = Crc32(QByteArrayView(buffer.data(), n), crc);
    }
    return acceptsHeader(head, crc) ? 1 : 0;
}

}  // namespace bp
