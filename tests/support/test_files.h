// Small helpers for tests that compare files byte for byte with golden files.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace bp::test {

// Contents of a file under tests/data/ (empty when missing, which then fails the comparison).
inline QByteArray ReadTestData(const QString& relative) {
    QFile f(QStringLiteral(BOXPILOT_TEST_DATA "/") + relative);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool WriteFileBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace bp::test
