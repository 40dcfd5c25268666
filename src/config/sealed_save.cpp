#include "config/sealed_save.h"

#include "files/sealed_file.h"

#include <unistd.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <cstdio>

namespace bp {

void RemoveStaleSealedTemporaries(const QString& path) {
    const QFileInfo target(path);
    const QDir folder = target.absoluteDir();
    // The names reserved below: "." + file name + "." + six characters.
    const QRegularExpression own(QStringLiteral("^\\.") +
                                 QRegularExpression::escape(target.fileName()) +
                                 QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kStaleTemporarySeconds);
    const QFileInfoList entries =
        folder.entryInfoList({QStringLiteral(".") + target.fileName() + QStringLiteral(".*")},
                             QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& e : entries) {
        // Only this user's, and only ones no save still running could be writing.
        if (own.match(e.fileName()).hasMatch() && e.ownerId() == ::getuid() &&
            e.lastModified().toUTC() < before) {
            QFile::remove(e.absoluteFilePath());
        }
    }
}

bool WriteSealedFile(const QString& path, ExistingFile existing,
                     const std::function<bool(const QString& tempPath)>& writers) {
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        return false;
    }
    // What an interrupted save left behind goes at the next save of the same file.
    RemoveStaleSealedTemporaries(path);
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
