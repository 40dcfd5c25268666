/*
 * Turns the bytes of a recorder file into a RecordingRead. ParseRecording requires the UTF-16LE
 * byte-order mark, decodes the rest, and walks it with Lines: first a fixed 24-line header, then
 * comma-separated records up to a dashed rule followed by an End line. ReadRecording only opens
 * the path and passes at most maxBytes to ParseRecording, so a file cut by that limit reports
 * Truncated and keeps the records read so far. RecordingErrorKey maps each outcome to a language
 * key.
 */
#include "monitor/recording_file.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

namespace bp {

namespace {

// Accepts only exactly 20 comma-separated integers. Column 0 becomes the tick and columns 1 to
// kSensorCount become the values, narrowed to 32 bits; the remaining columns must parse but are
// dropped. On false, `sample` is left untouched.
bool ParseRecord(QStringView line, TrendSample& sample) {
    const QList<QStringView> fields = line.split(QLatin1Char(','));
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

// A line without the prefix yields an empty string rather than failing the parse.
QString After(QStringView line, QLatin1String prefix) {
    return line.startsWith(prefix) ? line.mid(prefix.size()).toString() : QString();
}

// The lines of a text one at a time: a file of millions of short lines never becomes a list of
// millions of strings.
class Lines {
public:
    explicit Lines(QStringView text) : rest_(text) {}
    // Returns the text before the next CRLF and steps past it; a lone LF stays inside the line.
    // The text after the last CRLF is returned once as the final line, even when empty, so text
    // ending in CRLF yields a trailing empty line.
    bool next(QStringView& line) {
        if (done_)
            return false;
        const qsizetype end = rest_.indexOf(u"\r\n");
        if (end < 0) {
            line = rest_;
            done_ = true;
        } else {
            line = rest_.left(end);
            rest_ = rest_.mid(end + 2);
        }
        return true;
    }
    // The line taken last was the text's last.
    bool atEnd() const { return done_; }

private:
    QStringView rest_;
    bool done_ = false;
};

// Header lines read before the records; indices 0, 4, 5, 19 and 22 are checked or read, and one
// line from index 12 on for each sensor.
constexpr int kHeaderLines = 24;

}  // namespace

RecordingRead ParseRecording(const QByteArray& bytes) {
    RecordingRead read;
    if (bytes.size() < 2 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xFE) {
        read.error = RecordingError::NotARecording;
        return read;
    }
    QStringDecoder decode(QStringConverter::Utf16LE);
    // The views in `header` and `lines` point into `text`; After copies what is kept, so nothing
    // outlives it.
    const QString text = decode(QByteArrayView(bytes).sliced(2));
    Lines lines(text);
    std::array<QStringView, kHeaderLines> header;
    for (QStringView& line : header) {
        if (!lines.next(line)) {
            read.error = RecordingError::NotARecording;
            return read;
        }
    }
    if (header[0] != QLatin1String("Intervall = 250ms") ||
        !header[22].startsWith(QLatin1String("Begin = ")) ||
        header[19] != QLatin1String("Record columns:")) {
        read.error = RecordingError::NotARecording;
        return read;
    }
    RecordingContents& c = read.contents;
    c.electronicId = After(header[4], QLatin1String("ElectronicID = "));
    c.adapterId = After(header[5], QLatin1String("AdapterID = "));
    for (int s = 0; s < kSensorCount; ++s) {
        const QStringView type = header[std::size_t(12 + s)];
        // The first matching word wins, so a line naming both Pressure and Way counts as 1; a line
        // with none of them gives 0.
        c.sensorTypes[std::size_t(s)] = type.contains(QLatin1String("Pressure"))      ? 1
                                        : type.contains(QLatin1String("Way"))         ? 2
                                        : type.contains(QLatin1String("Temperature")) ? 3
                                                                                      : 0;
    }
    c.begin = After(header[22], QLatin1String("Begin = "));
    const QString rule(80, QLatin1Char('-'));
    QStringView line;
    for (int number = kHeaderLines + 1; lines.next(line); ++number) {
        // A cut in the middle of the last line leaves a partial record: the file is truncated.
        if (lines.atEnd())
            break;
        TrendSample sample;
        // A rule not followed by an End line falls through to BadRecord at the rule's line. The
        // End line itself needs no trailing CRLF.
        if (line == rule) {
            QStringView end;
            lines.next(end);
            if (end.startsWith(QLatin1String("End = "))) {
                c.end = After(end, QLatin1String("End = "));
                return read;
            }
        } else if (ParseRecord(line, sample)) {
            c.samples.push_back(sample);
            continue;
        }
        read.error = RecordingError::BadRecord;
        read.line = number;
        return read;
    }
    // Reached when the lines run out before the rule and End trailer.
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
    // A short or failed read still goes through the mark check, so an empty file gives
    // NotARecording.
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
    // Reached only for a value outside the listed enumerators.
    return {};
}

}  // namespace bp
