#include "monitor/recording_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace bp {

namespace {

bool ParseRecord(const QString& line, TrendSample& sample) {
    const QStringList fields = line.split(QLatin1Char(','));
    if (fields.size() != 20)
        return false;
    std::array<qint64, 20> n{};
    for (int i = 0; i < 20; ++i) {
        bool ok = false;
        n[std::size_t(i)] = fields[i].toLongLong(&ok);
        if (!ok)
            return false;
    }
    sample.tick = n[0];
    for (int s = 0; s < kSensorCount; ++s)
        sample.values[std::size_t(s)] = static_cast<std::int32_t>(n[std::size_t(s + 1)]);
    return true;
}

QString After(const QString& line, const QString& prefix) {
    return line.startsWith(prefix) ? line.mid(prefix.size()) : QString();
}

}  // namespace

RecordingRead ParseRecording(const QByteArray& bytes) {
    RecordingRead read;
    if (bytes.size() < 2 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xFE) {
        read.error = RecordingError::NotARecording;
        return read;
    }
    QStringDecoder decode(QStringConverter::Utf16LE);
    const QString text = decode(bytes.mid(2));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.size() < 24 || lines[0] != QLatin1String("Intervall = 250ms") ||
        !lines[22].startsWith(QLatin1String("Begin = ")) ||
        lines[19] != QLatin1String("Record columns:")) {
        read.error = RecordingError::NotARecording;
        return read;
    }
    RecordingContents& c = read.contents;
    c.electronicId = After(lines[4], QStringLiteral("ElectronicID = "));
    c.adapterId = After(lines[5], QStringLiteral("AdapterID = "));
    for (int s = 0; s < kSensorCount; ++s) {
        const QString type = lines[12 + s];
        c.sensorTypes[std::size_t(s)] = type.contains(QLatin1String("Pressure"))      ? 1
                                        : type.contains(QLatin1String("Way"))         ? 2
                                        : type.contains(QLatin1String("Temperature")) ? 3
                                                                                      : 0;
    }
    c.begin = After(lines[22], QStringLiteral("Begin = "));
    const QString rule(80, QLatin1Char('-'));
    for (int i = 24; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (line == rule && i + 1 < lines.size() &&
            lines[i + 1].startsWith(QLatin1String("End = "))) {
            c.end = After(lines[i + 1], QStringLiteral("End = "));
            return read;
        }
        // A cut in the middle of the last line leaves a partial record: the file is truncated.
        const bool last = i + 1 == lines.size();
        if (last)
            break;
        TrendSample sample;
        if (!ParseRecord(line, sample)) {
            read.error = RecordingError::BadRecord;
            read.line = i + 1;
            return read;
        }
        c.samples.push_back(sample);
    }
    read.error = RecordingError::Truncated;
    return read;
}

RecordingRead ReadRecording(const QString& path, qint64 maxBytes) {
    QFile file(path);
    // A FIFO would block the open or the read, a device read without end.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        RecordingRead read;
        read.error = RecordingError::Unreadable;
        return read;
    }
    return ParseRecording(file.read(maxBytes));
}

QString RecordingErrorKey(RecordingError error) {
    switch (error) {
        case RecordingError::None:
            return {};
        case RecordingError::Unreadable:
            return QStringLiteral("TrendMsgUnreadable");
        case RecordingError::NotARecording:
            return QStringLiteral("TrendMsgNotARecording");
        case RecordingError::BadRecord:
            return QStringLiteral("TrendMsgBadRecord");
        case RecordingError::Truncated:
            return QStringLiteral("TrendMsgTruncated");
    }
    return {};
}

}  // namespace bp
