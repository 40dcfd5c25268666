#include "config/sealed_save.h"

#include "files/sealed_file.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

namespace bp {

bool WriteSealedFile(const QString& path, ExistingFile existing,
                     const std::function<bool(const QString& tempPath)>& writers) {
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        return false;
    }
    // Only reserves a unique name beside the target; the writers create the file themselves.
    QString tempPath;
    {
        QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                               QStringLiteral(".XXXXXX"));
        if (!reserve.open()) {
            return false;
        }
        tempPath = reserve.fileName();
    }
    const auto fail = [&tempPath] {
        QFile::remove(tempPath);
        return false;
    };
    if (existing == ExistingFile::Update && target.exists() && !QFile::copy(path, tempPath)) {
        return fail();
    }
    if (!writers(tempPath) || !SealDataFile(tempPath)) {
        return fail();
    }
    // rename() replaces the target atomically; QFile::rename refuses an existing target.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) !=
        0) {
        return fail();
    }
    return true;
}

}  // namespace bp
