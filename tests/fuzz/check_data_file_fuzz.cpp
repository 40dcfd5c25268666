// Checking sealed data files on arbitrary bytes: the file check and the in-memory check agree,
// and whatever is sealed is accepted.
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "files/sealed_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString path = dir.filePath(QStringLiteral("input.conf"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            std::abort();
    }
    const bool inMemory = bp::CheckSealedBytes(bytes);
    if (bp::CheckDataFile(path) != (inMemory ? 1 : 0))
        std::abort();
    if (!bp::CheckSealedBytes(bp::SealBytes(bytes)))
        std::abort();
    return 0;
}
